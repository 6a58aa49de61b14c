/*
 * Runs the TCP connection class against an emulated printer and compares what the caller gets with
 * what the printer recorded. Send issues a command; the journal then shows which status reads and
 * commands arrived, in which order and on which link, while control calls change the printer's
 * session, replies or power between steps. Several checks turn on the age of the status: one
 * younger than 250 ms is reused before a command, so tests that need a new one wait 260 ms.
 */
#include "private/KyvIpConnectionIo.h"

#include "Clock.h"
#include "EmulatedPrinter.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class LibKyvernTcp : public kyvtest::EmulatedPrinter {
protected:
    // Returns the count or error code of sendCommand and hands the text over separately. The
    // buffer starts full of x, so a closing zero in the wrong place shows up as extra characters
    // in reply.
    int Send(kyvio::KyvConnectionIo& io, const std::string& command, std::string* reply, int replyMax = 64) {
        std::vector<char> buffer(static_cast<size_t>(replyMax), 'x');
        const int n = io.sendCommand(command, buffer.data(), replyMax, 5000);
        *reply = buffer.data();
        return n;
    }
};

} // namespace

TEST_F(LibKyvernTcp, UriHostAndPort) {
    kyvio::KyvIpConnectionIo plain("socket://10.0.0.5");
    EXPECT_EQ(plain.ip(), "10.0.0.5");
    EXPECT_EQ(plain.port(), 9100);
    kyvio::KyvIpConnectionIo withPort("socket://10.0.0.5:6101");
    EXPECT_EQ(withPort.port(), 6101);
    kyvio::KyvIpConnectionIo named("socket://localhost");
    EXPECT_EQ(named.ip(), "127.0.0.1");
    // The .invalid ending is reserved and never resolves, so the host text is kept as the address.
    // Construction still works; the failure appears at the status read.
    kyvio::KyvIpConnectionIo unknown("socket://no-such-printer.invalid");
    EXPECT_EQ(unknown.ip(), "no-such-printer.invalid");
    EXPECT_EQ(unknown.portType(), 1);
    EXPECT_EQ(unknown.name(), u"socket://no-such-printer.invalid");
    EXPECT_FALSE(unknown.readStatus(100));
}

// Every exchange: a status read on a connection of its own, then the command on a fresh connection,
// half-closed after ESC, command, CR and a zero byte.
TEST_F(LibKyvernTcp, EachExchangeHasAFreshHalfClosedConnection) {
    kyvio::KyvIpConnectionIo io(Uri());
    ASSERT_TRUE(io.open());
    std::string reply;
    EXPECT_EQ(Send(io, "Rfv", &reply), 5);
    EXPECT_EQ(reply, "F1301");
    EXPECT_TRUE(io.isOpen());
    EXPECT_EQ(Send(io, "Rsn", &reply), 10);
    // The zero byte after CR ends the command for the printer: it is not journalled as garbage.
    EXPECT_TRUE(JournalOf("garbage").empty());
    const auto journal = Journal();
    // One status read and two commands. The assertion stops the test before the indexed reads
    // below if an entry is absent.
    ASSERT_EQ(journal.size(), 3u);
    EXPECT_EQ(journal[0].kind, "status");
    EXPECT_EQ(journal[1].kind, "command");
    // The escape \x1b ends at R because R is no hexadecimal digit; a command starting with A to F
    // would need the literal split there.
    EXPECT_EQ(journal[1].bytes, "\x1bRfv\r");
    EXPECT_EQ(journal[2].text, "Rsn"); // the status is still fresh: no second status read
    EXPECT_NE(journal[0].link, journal[1].link);
    EXPECT_NE(journal[1].link, journal[2].link);
    EXPECT_TRUE(io.status().isFree());
    EXPECT_EQ(io.status().config & (1u << 20), 1u << 20); // flip-over module of the default printer
}

TEST_F(LibKyvernTcp, TheStatusIsReusedFor250Ms) {
    kyvio::KyvIpConnectionIo io(Uri());
    std::string reply;
    ASSERT_TRUE(io.readStatus(5000));
    EXPECT_TRUE(io.statusIsFresh());
    const uint64_t read = io.statusTime();
    Send(io, "Rfv", &reply);
    EXPECT_EQ(JournalOf("status").size(), 1u);
    // Waits on the age of the status itself, so the time already spent in Send counts too.
    while (kyvio::nowMs() - io.statusTime() < 260) {
        ::usleep(10000);
    }
    EXPECT_FALSE(io.statusIsFresh());
    Send(io, "Rfv", &reply);
    EXPECT_EQ(JournalOf("status").size(), 2u);
    EXPECT_GT(io.statusTime(), read);
}

TEST_F(LibKyvernTcp, IdentifiesTheModelFromRtp) {
    for (const char* name : {"Kyvern Oravin", "Oravin"}) {
        Control(std::string("{\"op\":\"set_reply\",\"command\":\"Rtp\",\"reply\":\"") + name + "\"}");
        // A new object for each name, so that the model comes from the reply set just before. The
        // name is recognised with or without its first word.
        kyvio::KyvIpConnectionIo io(Uri());
        EXPECT_EQ(io.model(), 3) << name;
        EXPECT_EQ(io.brand(), 1) << name;
    }
    Control("{\"op\":\"set_reply\",\"command\":\"Rtp\",\"reply\":\"Unknown Thing\"}");
    kyvio::KyvIpConnectionIo io(Uri());
    EXPECT_EQ(io.model(), 0);
    EXPECT_EQ(io.brand(), 0);
}

TEST_F(LibKyvernTcp, ReservesAndReleasesTheSession) {
    kyvio::KyvIpConnectionIo io(Uri());
    EXPECT_FALSE(io.isReserved());
    EXPECT_FALSE(io.release(false)); // holds nothing: nothing sent
    EXPECT_EQ(io.reserve(9, false), 9);
    EXPECT_TRUE(io.isReserved());
    std::string reply;
    EXPECT_EQ(Send(io, "Rfv", &reply), 5); // the printer's session is ours
    EXPECT_TRUE(io.release(false));
    EXPECT_EQ(io.session(), 0);
    const auto commands = Commands();
    // Reserving sends the session number and releasing sends 0 in its place. The list starts with
    // the reservation, which proves that the first release sent nothing.
    EXPECT_EQ(commands, (std::vector<std::string>{"Psid;9;45", "Rfv", "Psid;0;45"}));
    // A random session number is at least 10.
    const int random = io.reserve(0, false);
    EXPECT_GE(random, 10);
    EXPECT_LE(random, 65535);
    EXPECT_TRUE(io.release(false));
}

TEST_F(LibKyvernTcp, AnotherSessionKeepsThePrinter) {
    ASSERT_TRUE(control_.SetSession(77));
    kyvio::KyvIpConnectionIo io(Uri());
    std::string reply;
    EXPECT_EQ(Send(io, "Rfv", &reply), -10);
    EXPECT_TRUE(Commands().empty()); // nothing written
    const uint64_t start = kyvio::nowMs();
    // Without force the call uses up its 600 ms and gives -11, distinct from the -10 of a command
    // refused because of the session.
    EXPECT_EQ(io.reserveWait(9, 600, false), -11);
    EXPECT_GE(kyvio::nowMs() - start, 600u);
    EXPECT_EQ(io.reserveWait(9, 5000, true), 9); // forced: taken over at once
    EXPECT_TRUE(io.release(false));
    // A forced release frees a printer held by another session.
    ASSERT_TRUE(control_.SetSession(78));
    // This object holds no session any more, so only the forced form can free the printer.
    EXPECT_TRUE(io.release(true));
    kyvemu::EmulatorState state;
    ASSERT_TRUE(control_.State(&state));
    EXPECT_EQ(state.session, 0);
}

TEST_F(LibKyvernTcp, ReleaseOfAPrinterAlreadyFreeSendsNothing) {
    kyvio::KyvIpConnectionIo io(Uri());
    ASSERT_EQ(io.reserve(9, false), 9);
    ASSERT_TRUE(control_.SetSession(0)); // the printer ended the session itself
    // Taken after the reservation, so that the list below leaves out the Psid command of reserve.
    const uint64_t from = NextSeq();
    ::usleep(260000);
    // After the pause the status is past its 250 ms, so release has to read a new one, which shows
    // session 0 and leaves nothing to send. The result is still true because this object held a
    // reservation.
    EXPECT_TRUE(io.release(false));
    EXPECT_TRUE(Commands(from).empty());
    EXPECT_FALSE(io.isReserved());
}

TEST_F(LibKyvernTcp, WithSessionsOffNoStatusIsRead) {
    kyvio::KyvIpConnectionIo io(Uri());
    io.setSessionsEnabled(false);
    // With sessions off, asking for 0 gives 9 instead of a random number, and neither reserve nor
    // release sends anything.
    EXPECT_EQ(io.reserve(0, false), 9);
    EXPECT_TRUE(io.isReserved());
    std::string reply;
    EXPECT_EQ(Send(io, "Rfv", &reply), 5);
    EXPECT_TRUE(io.release(false));
    const auto journal = Journal();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].text, "Rfv");
}

TEST_F(LibKyvernTcp, RepliesAreCutToTheBufferAndKeepAZero) {
    kyvio::KyvIpConnectionIo io(Uri());
    std::string reply;
    EXPECT_EQ(Send(io, "Rfv", &reply, 4), 3);
    EXPECT_EQ(reply, "F13");
    // One byte has room for the closing zero only. That is a success with 0 characters, unlike the
    // null buffer and the zero size below.
    EXPECT_EQ(Send(io, "Rfv", &reply, 1), 0);
    EXPECT_EQ(reply, "");
    char* none = nullptr;
    EXPECT_EQ(io.sendCommand("Rfv", none, 16, 1000), -1);
    EXPECT_EQ(io.sendCommand("Rfv", &reply[0], 0, 1000), -1);
    // A reply longer than the transport's buffer fills it and is cut there, never read past.
    const std::string longText(1500, 'L');
    Control("{\"op\":\"set_reply\",\"command\":\"Rlong\",\"reply\":\"" + longText + "\"}");
    // Larger than the 1500-character reply, so the cut can only come from the transport's buffer.
    std::vector<char> big(2048, 'x');
    const int n = io.sendCommand("Rlong", big.data(), static_cast<int>(big.size()), 5000);
    EXPECT_EQ(n, kyvio::KyvConnectionIo::kReplyBufferSize);
    EXPECT_EQ(std::strlen(big.data()), static_cast<size_t>(n));
}

TEST_F(LibKyvernTcp, AReplyInPiecesIsReadWhole) {
    // F1301 arrives as F13 first and the rest 30 ms later; a reader that stopped after one piece
    // would return 3.
    Control("{\"op\":\"set_answer_pieces\",\"size\":3,\"pause_ms\":30}");
    kyvio::KyvIpConnectionIo io(Uri());
    std::string reply;
    EXPECT_EQ(Send(io, "Rfv", &reply), 5);
    EXPECT_EQ(reply, "F1301");
    ASSERT_TRUE(control_.SetFlag("cover_open", true));
    ::usleep(260000);
    EXPECT_EQ(Send(io, "Rsn", &reply), 10);
    // The frame after the text arrived too.
    EXPECT_NE(io.status().warning & (1u << 17), 0u);
    EXPECT_TRUE(io.statusInReplies());
}

TEST_F(LibKyvernTcp, AnUnreachablePrinterFailsWithinTheConnectTime) {
    ASSERT_TRUE(control_.SetPower(false));
    kyvio::KyvIpConnectionIo io(Uri());
    // Opening succeeds with the printer off, since each exchange makes its own connection; the
    // failure shows in Send.
    ASSERT_TRUE(io.open());
    std::string reply;
    const uint64_t start = kyvio::nowMs();
    EXPECT_EQ(Send(io, "Rfv", &reply), -1);
    EXPECT_LT(kyvio::nowMs() - start, 6000u);
    int severity = -1;
    int state = -1;
    // Being offline is a result, not a failure of evaluate, hence true with state 3.
    EXPECT_TRUE(io.evaluate(&severity, &state, 1000));
    EXPECT_EQ(state, 3);
    EXPECT_EQ(severity, 0);
}

TEST_F(LibKyvernTcp, EvaluatesTheStatus) {
    kyvio::KyvIpConnectionIo io(Uri());
    int severity = -1;
    int state = -1;
    ASSERT_TRUE(io.evaluate(&severity, &state, 5000));
    EXPECT_EQ(state, 6);
    EXPECT_EQ(severity, 1);
    ASSERT_TRUE(control_.SetFlag("cover_open_error", true));
    // No pause comes before this call, so evaluate must read a new status instead of reusing the
    // recent one.
    ASSERT_TRUE(io.evaluate(&severity, &state, 5000));
    EXPECT_EQ(state, 44);
    EXPECT_EQ(severity, 3);
    // A failed read after a good one: offline.
    ASSERT_TRUE(control_.SetPower(false));
    ASSERT_TRUE(io.evaluate(&severity, &state, 1000));
    EXPECT_EQ(state, 3);
    // The read flag of the earlier good status remains and the offline flag joins it.
    EXPECT_EQ(io.status().linkFlags, kyvio::kLinkRead | kyvio::kLinkOffline);
}
