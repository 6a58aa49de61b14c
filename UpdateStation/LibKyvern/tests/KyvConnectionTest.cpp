/*
 * Drives a connection to an emulated printer over a loopback socket and checks both ends: what the
 * calls return, and which commands the printer recorded. Control requests shape the printer
 * beforehand with canned replies, flags, power, a foreign session or a restart time. Reads of
 * printer, cleaning and ribbon data are expected between taking session 9 and giving it back, and
 * their results are also cached in the queue's printer data. Where a test needs just the later
 * journal entries, it takes NextSeq first and passes it on as the starting point.
 */
#include "KyvConnection.h"

#include "Clock.h"
#include "EmulatedPrinter.h"
#include "KyvHwStatus.h"
#include "LogSettings.h"
#include "SessionLocker.h"
#include "TestQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

// Names the queue that SetUp adds and that the transport reports as its own. The cached records
// are looked up under it, so the three have to agree.
const char16_t kQueue[] = u"Card Queue";

class LibKyvernConnection : public kyvtest::EmulatedPrinter {
protected:
    // The base class must run first, since it starts the printer that Connect reaches through
    // Uri().
    void SetUp() override {
        EmulatedPrinter::SetUp();
        kyvtest::AddQueue("Card Queue");
    }

    // Gives an opened connection whose transport carries the queue's name. It is also called while
    // the printer's power is off, and opening is expected to succeed even then.
    std::unique_ptr<kyvio::KyvConnection> Connect() {
        auto connection =
            std::make_unique<kyvio::KyvConnection>(std::make_unique<kyvtest::QueueNamedIo>(Uri(), kQueue));
        EXPECT_TRUE(connection->io()->open());
        return connection;
    }

    kyvio::KyvConnectionIo* Io(kyvio::KyvConnection& c) { return dynamic_cast<kyvio::KyvConnectionIo*>(c.io()); }

    // The commands sent, without the session commands around them and the status reads.
    void ExpectInsideTheSession(const std::vector<std::string>& commands) {
        // Guards front() and back() against an empty list and asks for two separate entries, the
        // reservation and the release.
        ASSERT_GE(commands.size(), 2u);
        EXPECT_EQ(commands.front(), "Psid;9;45");
        EXPECT_EQ(commands.back(), "Psid;0;45");
    }
};

} // namespace

TEST(LibKyvernConnectionBase, NeedsATransport) {
    EXPECT_THROW(kyvio::KyvConnection(nullptr), std::invalid_argument);
}

TEST_F(LibKyvernConnection, PrinterInformationInsideTheSession) {
    auto connection = Connect();
    PrinterInfos infos;
    // A value the printer never gives, so the 39 checked below must have been written by the read.
    infos.insertionCaps = 1234;
    ASSERT_TRUE(connection->getInfos(&infos, false));
    EXPECT_EQ(infos.name, kQueue);
    EXPECT_EQ(infos.connectionType, 1);
    EXPECT_EQ(infos.model, 3);
    EXPECT_EQ(infos.brand, 1);
    EXPECT_EQ(infos.modelId, 3);
    EXPECT_EQ(infos.firmwareVersion, "F1301");
    EXPECT_EQ(infos.serialNumber, "K0A1B2C3D4");
    EXPECT_EQ(infos.printHeadKitNumber, "HK0042");
    EXPECT_EQ(infos.zone, "EUR");
    EXPECT_TRUE(infos.hasFlip);
    EXPECT_TRUE(infos.hasMagEnc);
    EXPECT_TRUE(infos.hasEthernet);
    EXPECT_FALSE(infos.hasLcd);
    EXPECT_EQ(infos.insertionCaps, 39);
    EXPECT_EQ(infos.ejectionCaps, 9);
    const auto commands = Commands();
    ExpectInsideTheSession(commands);
    // Drops the first and last entry, the session commands, and compares the rest exactly: an
    // added, missing or reordered read fails here.
    EXPECT_EQ(std::vector<std::string>(commands.begin() + 1, commands.end() - 1),
              (std::vector<std::string>{"Rtp", "Rtp;d", "Rfv", "Rsn", "Rkn", "Rzp"}));
    // The record is cached in the queue's printer data.
    PrinterInfos cached;
    ASSERT_TRUE(loadPrinterInfos(kQueue, &cached));
    EXPECT_EQ(cached.serialNumber, "K0A1B2C3D4");
    EXPECT_EQ(cached.model, 3);
}

TEST_F(LibKyvernConnection, CapabilitiesComeOnlyFromTheModelTable) {
    Control("{\"op\":\"set_reply\",\"command\":\"Rtp\",\"reply\":\"Pimko200\"}");
    auto connection = Connect();
    PrinterInfos infos;
    // Three different values, so that an overwritten or swapped field shows. The model named by
    // the canned reply is recognised as 22, yet its capabilities are left alone.
    infos.insertionCaps = 1;
    infos.ejectionCaps = 2;
    infos.rejectionCaps = 3;
    ASSERT_TRUE(connection->readPrinterInfos(&infos));
    EXPECT_EQ(infos.model, 22);
    EXPECT_EQ(infos.brand, 2);
    EXPECT_EQ(infos.insertionCaps, 1);
    EXPECT_EQ(infos.ejectionCaps, 2);
    EXPECT_EQ(infos.rejectionCaps, 3);
    // An LCD panel adds its two reads.
    ASSERT_TRUE(control_.SetFlag("lcd", true));
    // Taken after the first read, so the search below covers the second read alone, the one made
    // with the panel present.
    const uint64_t from = NextSeq();
    ASSERT_TRUE(connection->readPrinterInfos(&infos));
    EXPECT_TRUE(infos.hasLcd);
    EXPECT_EQ(infos.lcdFwVersion, "1950");
    EXPECT_EQ(infos.lcdGraphVersion, "B0100");
    const auto commands = Commands(from);
    EXPECT_NE(std::find(commands.begin(), commands.end(), "Clcd;Rbmp"), commands.end());
}

TEST_F(LibKyvernConnection, CleaningCountersInsideTheSession) {
    auto connection = Connect();
    CleaningInfos cleaning;
    ASSERT_TRUE(connection->getCleaningInfos(&cleaning, false));
    EXPECT_EQ(cleaning.totalDuvoCount, 5200);
    EXPECT_EQ(cleaning.duvoCountBeforeWarning, 1250);
    // The sums show where the values come from. The last cleaning was at 5000 - 4990 = 10, so 5200
    // - 10 = 5190 have passed since. Before the warranty is lost there remain 1250 + (6000 - 4990)
    // = 2260.
    EXPECT_EQ(cleaning.duvoCountAtLastCleaning, 5000 - 4990);
    EXPECT_EQ(cleaning.duvoCountBeforeWarrantyLost, 1250 + 6000 - 4990);
    EXPECT_EQ(cleaning.duvoCount, 5200 - 10);
    EXPECT_EQ(cleaning.regularCleaningCount, 3);
    EXPECT_EQ(cleaning.advancedCleaningCount, 2);
    EXPECT_TRUE(cleaning.printHeadUnderWarranty);
    const auto commands = Commands();
    ExpectInsideTheSession(commands);
    EXPECT_EQ(std::vector<std::string>(commands.begin() + 1, commands.end() - 1),
              (std::vector<std::string>{"Rco;c", "Rco;clp", "Rco;s;1", "Rco;r", "Rco;n", "Rco;cnac"}));
    // A reply of "Rco;r" without its blank: no last cleaning taken.
    Control("{\"op\":\"set_reply\",\"command\":\"Rco;r\",\"reply\":\"5000\"}");
    ASSERT_TRUE(connection->getCleaningInfos(&cleaning, false));
    // With no last cleaning the count since then is the whole total, 5200. The warranty figure
    // does not depend on this reply and stays 2260.
    EXPECT_EQ(cleaning.duvoCountAtLastCleaning, 0);
    EXPECT_EQ(cleaning.duvoCount, 5200);
    EXPECT_EQ(cleaning.duvoCountBeforeWarrantyLost, 1250 + 6000 - 4990);
    // A reply of "Rco;s;1" that does not match: no difference taken.
    Control("{\"op\":\"set_reply\",\"command\":\"Rco;s;1\",\"reply\":\"4990\"}");
    ASSERT_TRUE(control_.SetFlag("head_out_of_warranty", true));
    ASSERT_TRUE(connection->getCleaningInfos(&cleaning, false));
    // The difference of 1010 drops out and leaves the 1250 alone. The canned reply to "Rco;r" is
    // still in force, so the count below stays 5200 as well.
    EXPECT_EQ(cleaning.duvoCountBeforeWarrantyLost, 1250);
    EXPECT_EQ(cleaning.duvoCount, 5200);
    EXPECT_FALSE(cleaning.printHeadUnderWarranty);
}

TEST_F(LibKyvernConnection, RibbonInsideTheSession) {
    auto connection = Connect();
    RibbonInfos ribbon;
    ASSERT_TRUE(connection->getRibbonInfos(&ribbon, false));
    EXPECT_EQ(ribbon.description, "YMCKO colour ribbon");
    EXPECT_EQ(ribbon.zone, "EUR");
    EXPECT_EQ(ribbon.type, 4);
    EXPECT_EQ(ribbon.capacity, 250);
    EXPECT_EQ(ribbon.remaining, 212);
    EXPECT_EQ(ribbon.progress, 87);
    EXPECT_EQ(ribbon.productCode, "R5F008E1");
    EXPECT_EQ(ribbon.batchNumber, 12345u);
    EXPECT_EQ(ribbon.buildAt, "2023-11-14T22:13:20 GMT");
    EXPECT_EQ(ribbon.serialNumber, "RS0000123456");
    EXPECT_EQ(ribbon.internalCode, "M3A0");
    ExpectInsideTheSession(Commands());
    // A line without value leaves its field; an error reply clears the cached group.
    Control("{\"op\":\"set_reply\",\"command\":\"Rrt;all\",\"reply\":\"type\\nlabel  Two blanks\\n\"}");
    ASSERT_TRUE(connection->getRibbonInfos(&ribbon, false));
    // The same record held type 4 after the first read; -1 shows that an earlier answer is not
    // carried over.
    EXPECT_EQ(ribbon.type, -1);
    // The blanks between the key and the text are dropped, the one inside the text is kept.
    EXPECT_EQ(ribbon.description, "Two blanks");
    Control("{\"op\":\"set_reply\",\"command\":\"Rrt;all\",\"reply\":\"ERROR CDE\"}");
    EXPECT_FALSE(connection->getRibbonInfos(&ribbon, false));
    RibbonInfos cached;
    EXPECT_FALSE(loadRibbonInfos(kQueue, &cached));
}

TEST_F(LibKyvernConnection, CachedGroupsServeAPrinterThatIsOff) {
    auto connection = Connect();
    PrinterInfos infos;
    CleaningInfos cleaning;
    RibbonInfos ribbon;
    // These three reads fill the cached groups and must come before the power is cut.
    ASSERT_TRUE(connection->getInfos(&infos, false));
    ASSERT_TRUE(connection->getCleaningInfos(&cleaning, false));
    ASSERT_TRUE(connection->getRibbonInfos(&ribbon, false));
    ASSERT_TRUE(control_.SetPower(false));
    // A second connection with empty records, so the values below can come from the stored groups
    // and not from what the first connection holds.
    auto later = Connect();
    PrinterInfos cachedInfos;
    CleaningInfos cachedCleaning;
    RibbonInfos cachedRibbon;
    EXPECT_TRUE(later->getInfos(&cachedInfos, false));
    EXPECT_EQ(cachedInfos.serialNumber, "K0A1B2C3D4");
    EXPECT_EQ(cachedInfos.name, kQueue);
    EXPECT_TRUE(later->getCleaningInfos(&cachedCleaning, false));
    EXPECT_EQ(cachedCleaning.totalDuvoCount, 5200);
    // The ribbon read fails without a session (the status read fails), so the group is not consulted.
    EXPECT_FALSE(later->getRibbonInfos(&cachedRibbon, false));
}

TEST_F(LibKyvernConnection, AnotherSessionHoldsThePrinter) {
    ASSERT_TRUE(control_.SetSession(77));
    auto connection = Connect();
    char reply[16];
    // A plain command reports the foreign session as -10, while the ribbon read at the end of this
    // test reports -11.
    EXPECT_EQ(connection->sendCommand("Rfv", reply, sizeof reply, 5000), -10);
    const uint64_t start = kyvio::nowMs();
    {
        // The locker tries for its full 5000 ms before it gives up. The block ends its life before
        // the clock and the journal are read, so a release sent by its destructor would be
        // noticed.
        kyvio::SessionLocker lock(connection.get(), 9, 5000);
        EXPECT_FALSE(lock.isLocked());
    }
    EXPECT_GE(kyvio::nowMs() - start, 5000u);
    EXPECT_TRUE(Commands().empty()); // neither a reservation nor a release went out
    RibbonInfos ribbon;
    EXPECT_EQ(connection->readRibbonInfos(&ribbon), -11);
}

TEST_F(LibKyvernConnection, TheLockerKeepsWhatItFinds) {
    auto connection = Connect();
    kyvio::KyvConnectionIo* io = Io(*connection);
    // Session 20 is taken directly on the transport, so the locker, which asks for 9, meets a
    // session this connection already holds.
    ASSERT_EQ(io->reserve(20, false), 20);
    {
        kyvio::SessionLocker lock(connection.get(), 9, 5000);
        EXPECT_TRUE(lock.isLocked());
    }
    EXPECT_EQ(io->session(), 20); // not released: the locker took nothing
    // One reservation and nothing else: the locker sent neither its own "Psid;9;45" nor a release.
    EXPECT_EQ(Commands(), (std::vector<std::string>{"Psid;20;45"}));
    // Sessions not in use: locked at once, nothing sent either way.
    auto plain = Connect();
    plain->io()->setSessionsEnabled(false);
    // Marks the journal before the locker is made; the whole journal must stay empty after this
    // point, not just the list of commands.
    const uint64_t from = NextSeq();
    {
        kyvio::SessionLocker lock(plain.get(), 9, 5000);
        EXPECT_TRUE(lock.isLocked());
    }
    EXPECT_TRUE(Journal(from).empty());
}

TEST_F(LibKyvernConnection, APrinterWithoutFramesOrSessions) {
    ASSERT_TRUE(control_.SetFrames(false));
    Control("{\"op\":\"set_bare_status\",\"on\":true}");
    // Old layout: warning bit 25 is the new bit 24 (feeder empty).
    ASSERT_TRUE(control_.SetWord("warning", 1u << 25));
    auto connection = Connect();
    kyvio::KyvConnectionIo* io = Io(*connection);
    // These three settings have to match the printer prepared above: no sessions, no status
    // attached to replies, and the old bit layout.
    io->setSessionsEnabled(false);
    io->setStatusInReplies(false);
    io->setLegacyStatus(true);
    kyvio::KyvHwStatus status;
    ASSERT_TRUE(connection->readStatus(&status, true));
    EXPECT_EQ(status.warning, 1u << 24);
    // The status is fetched with two text commands here, which is why no entry of kind "status"
    // appears.
    EXPECT_EQ(Commands(), (std::vector<std::string>{"Rpst", "Rsid"}));
    EXPECT_TRUE(JournalOf("status").empty());
    // Both start at -1, so the severity of 0 checked below is a real result and not a leftover.
    int severity = -1;
    int state = -1;
    ASSERT_TRUE(connection->evaluate(&severity, &state));
    EXPECT_EQ(state, 7);
    EXPECT_EQ(severity, 0);
}

TEST_F(LibKyvernConnection, StatusReadsUseTheFreshStatus) {
    auto connection = Connect();
    kyvio::KyvHwStatus status;
    status.linkFlags = 0x20;
    ASSERT_TRUE(connection->readStatus(&status, false));
    // Not forced, so the status received just before still serves and the journal keeps one entry.
    // The forced read below adds the second.
    ASSERT_TRUE(connection->readStatus(&status, false));
    EXPECT_EQ(JournalOf("status").size(), 1u);
    ASSERT_TRUE(connection->readStatus(&status, true));
    EXPECT_EQ(JournalOf("status").size(), 2u);
    EXPECT_EQ(status.linkFlags, 0x20u); // the caller's own flags stay
    EXPECT_TRUE(status.refresh(connection.get()));
}

TEST_F(LibKyvernConnection, ErrorManagementAndCleaning) {
    auto connection = Connect();
    // Starts away from the expected 0, so that the check proves the call wrote it.
    int value = 5;
    ASSERT_TRUE(connection->getErrorManagement(&value));
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(connection->setErrorManagement(2));
    ASSERT_TRUE(connection->getErrorManagement(&value));
    EXPECT_EQ(value, 2);
    const uint64_t from = NextSeq();
    // 38 is refused for setting before a command goes out, but it is accepted as an answer further
    // down. The two directions allow different values.
    EXPECT_FALSE(connection->setErrorManagement(38));
    EXPECT_TRUE(Commands(from).empty());
    Control("{\"op\":\"set_reply\",\"command\":\"Rem;1\",\"reply\":\"38\"}");
    ASSERT_TRUE(connection->getErrorManagement(&value));
    EXPECT_EQ(value, 38);
    Control("{\"op\":\"set_reply\",\"command\":\"Rem;1\",\"reply\":\"7\"}");
    EXPECT_FALSE(connection->getErrorManagement(&value));
    // A value outside the accepted ones fails the read and leaves -1 behind, not the 38 of the
    // read before.
    EXPECT_EQ(value, -1);
    EXPECT_TRUE(connection->startCleaning());
}

TEST_F(LibKyvernConnection, CardModesAndMoves) {
    auto connection = Connect();
    const struct {
        int mode;
        bool rejection;
        const char* sent;
    } kOutputs[] = {{1, true, "Pcrm;R"}, {8, false, "Pcem;R"}, {32, false, "Pcem;N"}, {256, true, "Pcrm;L"}};
    // Each mode is set and read back with the same flag. The flag picks the command, "Pcrm" or
    // "Pcem", and the mode picks the letter: 1 with the flag set sends "Pcrm;R".
    for (const auto& c : kOutputs) {
        const uint64_t from = NextSeq();
        EXPECT_TRUE(connection->setDuvoOutputMode(c.mode, c.rejection)) << c.sent;
        const auto commands = Commands(from);
        ASSERT_FALSE(commands.empty());
        // Compares the last command alone, so a session command ahead of it would not matter.
        EXPECT_EQ(commands.back(), c.sent);
        int read = 0;
        ASSERT_TRUE(connection->getDuvoOutputMode(&read, c.rejection)) << c.sent;
        EXPECT_EQ(read, c.mode) << c.sent;
    }
    uint64_t from = NextSeq();
    // 32 was accepted above without the rejection flag and is refused with it; 2 is refused
    // without it. In both cases nothing reaches the printer.
    EXPECT_FALSE(connection->setDuvoOutputMode(32, true));
    EXPECT_FALSE(connection->setDuvoOutputMode(2, false));
    EXPECT_TRUE(Commands(from).empty());
    EXPECT_TRUE(connection->setDuvoInsertionMode(8));
    int insertion = 0;
    ASSERT_TRUE(connection->getDuvoInsertionMode(&insertion));
    EXPECT_EQ(insertion, 8);
    // R is sent for 64 but not accepted when read back.
    EXPECT_TRUE(connection->setDuvoInsertionMode(64));
    EXPECT_FALSE(connection->getDuvoInsertionMode(&insertion));
    Control("{\"op\":\"set_reply\",\"command\":\"Rcim\",\"reply\":\"(FF)\"}");
    EXPECT_FALSE(connection->getDuvoInsertionMode(&insertion));
    from = NextSeq();
    // The positions 0 to 7 stand for the commands listed below in that order. Position 8 fails and
    // sends nothing, so the list has exactly eight entries.
    for (int position = 0; position < 8; ++position) {
        EXPECT_TRUE(connection->moveDuvo(position)) << position;
    }
    EXPECT_FALSE(connection->moveDuvo(8));
    EXPECT_EQ(Commands(from), (std::vector<std::string>{"Si", "Sib", "Sie", "Sce", "Ser", "Sis", "Sic", "Siscan"}));
}

TEST_F(LibKyvernConnection, MagneticWriteThenRead) {
    auto connection = Connect();
    MagneticTracks written;
    std::strcpy(written.tracks[0], "%B1234567890^CARD^2512?");
    std::strcpy(written.tracks[1], ";1234567890=2512?");
    std::strcpy(written.tracks[2], ";0123;456?");
    // The third code is left at its default, which is sent as "-" too.
    written.pmtCodes[0] = 1;
    written.pmtCodes[1] = 9; // outside 1..7: "-"
    written.pmcCode = 'I';
    const uint64_t from = NextSeq();
    ASSERT_EQ(connection->writeMagnetic(written), 0);
    // The order matters: the settings go first, then the text of the tracks, and "Smw" last. In
    // "Dm;2;;1234567890=2512?" the first semicolon after the 2 is the separator and the next one
    // already belongs to the track.
    const auto commands = Commands(from);
    EXPECT_EQ(commands,
              (std::vector<std::string>{"Pmc;I", "Pmt;1;1", "Pmt;2;-", "Pmt;3;-", "Dm;1;%B1234567890^CARD^2512?",
                                        "Dm;2;;1234567890=2512?", "Dm;3;;0123;456?", "Smw"}));
    MagneticTracks read;
    // The code used for writing is set again, because a new record does not carry it over.
    read.pmcCode = 'I';
    ASSERT_EQ(connection->readMagnetic(&read), 0);
    for (int t = 0; t < 3; ++t) {
        EXPECT_STREQ(read.tracks[t], written.tracks[t]) << t;
    }
    // A blank track fails the read.
    MagneticTracks blank;
    blank.pmcCode = 'I';
    // Writing empty tracks succeeds; it is the read afterwards that reports them, with -3.
    ASSERT_EQ(connection->writeMagnetic(blank), 0);
    EXPECT_EQ(connection->readMagnetic(&blank), -3);
    // A track reply that fills the track keeps its terminating zero.
    Control("{\"op\":\"set_reply\",\"command\":\"Rmb\",\"reply\":\"" + std::string(400, 'T') + "\"}");
    EXPECT_EQ(connection->readMagnetic(&blank), 0);
    // Of the 400 characters 255 are kept, and the terminating zero takes the place after them.
    EXPECT_EQ(std::strlen(blank.tracks[0]), 255u);
    Control("{\"op\":\"set_reply\",\"command\":\"Pmc\",\"reply\":\"ERROR PARAMETRES\"}");
    // A refused setting gives -1, apart from the -3 of a blank track, so a caller can tell the two
    // failures from each other.
    EXPECT_EQ(connection->readMagnetic(&blank), -1);
}

TEST_F(LibKyvernConnection, ResetWaitsThroughTheRestart) {
    Control("{\"op\":\"set_restart\",\"reset_off_ms\":1200}");
    auto connection = Connect();
    // Starts as true, so that the false below shows the call cleared it. This first reset fails
    // without counting as timed out.
    bool timedOut = true;
    EXPECT_FALSE(connection->reset(true, 0, &timedOut));
    EXPECT_FALSE(timedOut);
    const uint64_t start = kyvio::nowMs();
    // The limit is in seconds: 30 covers the 1200 ms the printer stays off, while the 1 used at
    // the end falls short of 4000 ms.
    ASSERT_TRUE(connection->reset(false, 30, &timedOut));
    EXPECT_FALSE(timedOut);
    // Shows that the call waited for the restart. The bound lies a little below the 1200 ms to
    // leave room for timing.
    EXPECT_GE(kyvio::nowMs() - start, 1000u);
    EXPECT_TRUE(connection->io()->isOpen());
    // With a limit shorter than the restart, the wait ends timed out.
    Control("{\"op\":\"set_restart\",\"reset_off_ms\":4000}");
    EXPECT_FALSE(connection->reset(false, 1, &timedOut));
    EXPECT_TRUE(timedOut);
}

TEST_F(LibKyvernConnection, EveryCommandIsLogged) {
    const std::string file = root_.Path() + "/lib.log";
    // Level and path are set before the connection is made, so that its first lines reach the file
    // as well.
    kyvcore::setLibraryLogLevel(1); // debug
    kyvcore::setLibraryLogPath(file.c_str());
    auto connection = Connect();
    char reply[16];
    ASSERT_EQ(connection->sendCommand("Rfv", reply, sizeof reply, 5000), 5);
    // The path is a setting of the whole library, so it is taken back before the file is read and
    // before the machine root is removed.
    kyvcore::setLibraryLogPath(nullptr);
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("D>"), std::string::npos);
    // The n=5 is the length of "F1301", the same count sendCommand returned. The match ends at the
    // last bracket, and the text after it is not compared.
    EXPECT_NE(text.str().find("> sendCommand(cmd=\"Rfv\", timeout=5000) -> \"F1301\" (n=5) ("), std::string::npos)
        << text.str();
    EXPECT_NE(text.str().find("readStatus: _uri=socket://"), std::string::npos);
    EXPECT_EQ(text.str().find("T>"), std::string::npos); // trace lines stay out at debug
}

// A refusal in place of a value fails the read: no zero taken for a number, no refusal text taken for a
// version, and the cached record keeps what the printer last answered.
TEST_F(LibKyvernConnection, RefusalsAreFailuresNotValues) {
    auto connection = Connect();
    PrinterInfos infos;
    CleaningInfos cleaning;
    // Fills the cached groups with good answers, which the end of the test falls back on. The
    // refusals in between must not overwrite them.
    ASSERT_TRUE(connection->getInfos(&infos, true));
    ASSERT_TRUE(connection->getCleaningInfos(&cleaning, true));
    Control("{\"op\":\"set_reply\",\"command\":\"Rem;1\",\"reply\":\"2\"}");
    // Pairs a command to be refused with a check that returns true when the read depending on it
    // fails as it should. Some checks also look at what the failed read left in its output.
    const struct {
        const char* command;
        std::function<bool(kyvio::KyvConnection&)> readFails;
    } kReads[] = {
        {"Rem;1",
         [](kyvio::KyvConnection& c) {
             int value = 5;
             return !c.getErrorManagement(&value) && value == -1;
         }},
        {"Rfv",
         [](kyvio::KyvConnection& c) {
             PrinterInfos read;
             // The version must stay empty; otherwise the text of the refusal would have been
             // taken for one.
             return !c.readPrinterInfos(&read) && read.firmwareVersion.empty();
         }},
        {"Rtp;d",
         [](kyvio::KyvConnection& c) {
             PrinterInfos read;
             // Each check reads into a fresh record, so 0 means that no number was made out of the
             // refusal.
             return !c.readPrinterInfos(&read) && read.modelId == 0;
         }},
        {"Rco;c",
         [](kyvio::KyvConnection& c) {
             CleaningInfos read;
             return !c.readCleaningInfos(&read);
         }},
        {"Rco;s;1",
         [](kyvio::KyvConnection& c) {
             CleaningInfos read;
             return !c.readCleaningInfos(&read);
         }},
        {"Rco;cnac",
         [](kyvio::KyvConnection& c) {
             CleaningInfos read;
             return !c.readCleaningInfos(&read);
         }},
        {"Rcim",
         [](kyvio::KyvConnection& c) {
             int mode = 0;
             return !c.getDuvoInsertionMode(&mode);
         }},
        {"Rrt;all",
         [](kyvio::KyvConnection& c) {
             RibbonInfos read;
             return c.readRibbonInfos(&read) == -3;
         }},
    };
    // Four refusal texts against eight reads make 32 combinations on one connection, so a failed
    // read must also leave the connection usable for the next.
    for (const char* refusal : {"ERROR CDE", "ERROR PARAMETRES", "OPT NOT AVAILABLE.", "ERR RIB DETECTION"}) {
        for (const auto& read : kReads) {
            Control(std::string("{\"op\":\"set_reply\",\"command\":\"") + read.command + "\",\"reply\":\"" + refusal +
                    "\"}");
            EXPECT_TRUE(read.readFails(*connection)) << read.command << " answered " << refusal;
            // Takes the refusal back before the next round, so that a failure can be traced to a
            // single refused command.
            Control(std::string("{\"op\":\"clear_reply\",\"command\":\"") + read.command + "\"}");
        }
    }
    // The cached groups still hold the printer's last answers.
    Control("{\"op\":\"set_reply\",\"command\":\"Rfv\",\"reply\":\"ERROR CDE\"}");
    Control("{\"op\":\"set_reply\",\"command\":\"Rco;c\",\"reply\":\"ERROR CDE\"}");
    // Succeeds although the version is refused, because the failed read falls back on the cached
    // group.
    ASSERT_TRUE(connection->getInfos(&infos, true));
    EXPECT_EQ(infos.firmwareVersion, "F1301");
    ASSERT_TRUE(connection->getCleaningInfos(&cleaning, true));
    EXPECT_EQ(cleaning.totalDuvoCount, 5200);
    // Values that only begin like a number are not error-management values either.
    Control("{\"op\":\"set_reply\",\"command\":\"Rem;1\",\"reply\":\"2x\"}");
    // The 2 alone would be a valid value, so a failure here shows that the whole reply is checked
    // and not just its beginning.
    int value = 5;
    EXPECT_FALSE(connection->getErrorManagement(&value));
}
