// The printer-information readers against the emulated printer, through the session manager as the callers
// use it: session opened, read time-out 2000 ms, readers called, session closed.
#include "SessionLinkFixture.h"

#include "PrinterInfo/CommandExchange.h"
#include "PrinterInfo/PrinterInfoReaders.h"

#include <map>
#include <mutex>
#include <string>

namespace {

// Keeps what the readers publish, per group, as the stored group would hold it.
class MemoryPublisher : public utility::IPrinterDataPublisher {
public:
    // Items are merged by id: a published id overwrites its old value and the other ids of the
    // group stay. The tests of the short modes rely on this, since a value stored beforehand must
    // survive a run that publishes only a few items.
    void Publish(int groupBit, const std::u16string&, const std::vector<utility::PrinterDataItem>& items) override {
        std::lock_guard<std::mutex> guard(mutex_);
        ++publishCount_[groupBit];
        for (const auto& item : items) {
            groups_[groupBit][item.id] = utility::ToNarrowString(item.value);
        }
    }
    // The stored value of an item; "<unset>" when never published.
    std::string Item(int groupBit, int id) {
        // Item, Count, Store and Publish each take the same non-recursive mutex, so none of them
        // may call another while it holds the guard.
        std::lock_guard<std::mutex> guard(mutex_);
        auto group = groups_.find(groupBit);
        // The id is checked with count before the index operator is used, because indexing a
        // missing id would insert an empty text and raise what Count returns.
        if (group == groups_.end() || group->second.count(id) == 0) {
            return "<unset>";
        }
        return group->second[id];
    }
    // Counts the distinct ids held for a group, not the publications: an item published twice
    // counts once, and ids put in by Store count too. A group without any item gives 0.
    size_t Count(int groupBit) {
        std::lock_guard<std::mutex> guard(mutex_);
        auto group = groups_.find(groupBit);
        return group == groups_.end() ? 0 : group->second.size();
    }
    // Puts a value in place without going through a reader, so a test can tell "left alone" from
    // "published again".
    void Store(int groupBit, int id, const std::string& value) {
        std::lock_guard<std::mutex> guard(mutex_);
        groups_[groupBit][id] = value;
    }

private:
    std::mutex mutex_;
    std::map<int, std::map<int, std::string>> groups_;
    std::map<int, int> publishCount_;
};

// A link without a printer behind it: it opens, closes and enables at once, reads with status as it reads,
// has no status of its own and a fixed time-out of 2000 ms. Each test's link writes and reads.
class FakeLink : public quillon::IBidiCom {
public:
    int32_t EnableCommunication(quillon::ComRequest*, int32_t) override { return 1; }
    int32_t Open(quillon::ComRequest*) override { return 1; }
    int32_t Close(quillon::ComRequest*) override { return 1; }
    int32_t ReadWithStatus(quillon::ComRequest* r, uint8_t* b, uint32_t s, uint32_t* n,
                           quillon::PrinterStatus*) override {
        // Read is left to the derived link. The status argument is not touched, so a reader finds
        // in it only what it had put there itself.
        return Read(r, b, s, n);
    }
    int32_t ReadStatus(quillon::ComRequest*, quillon::PrinterStatus*, int32_t, int32_t, int32_t) override { return 0; }
    // The new time-out is dropped and GetTimeout goes on returning 2000, whatever a reader sets.
    void SetTimeout(uint32_t) override {}
    uint32_t GetTimeout() override { return 2000; }
};

// A link that refuses the write of one command and answers every other from a table, to show a failed
// write on its own.
class ScriptedLink : public FakeLink {
public:
    // Compared with the command text alone, without the leading ESC and the closing CR, so it is
    // written as "Rco;clp".
    std::string failWrite;
    // Keyed by the bare command text. A command without an entry is answered with "ERROR CDE", so
    // a test lists only the commands that should succeed.
    std::map<std::string, std::string> replies;
    // The command in force at each Read call, in call order. A read that was skipped shows up as a
    // missing entry.
    std::vector<std::string> reads;

    // Keeps the command for the Read that follows. Only the latest one is held, so the link
    // answers correctly only when each write is followed by its own read.
    int32_t Write(quillon::ComRequest*, const uint8_t* bytes, uint32_t count) override {
        // ESC text CR
        last_ = count >= 2 ? std::string(reinterpret_cast<const char*>(bytes) + 1, count - 2) : std::string();
        // The text is remembered for a refused write as well. If a reader went on to read after
        // the failure, that command would appear in the list of reads and the test would see it.
        return last_ == failWrite ? 0 : 1;
    }
    int32_t Read(quillon::ComRequest*, uint8_t* buffer, uint32_t size, uint32_t* bytesRead) override {
        // Recorded before the size check, so a read that fails for lack of room is listed too.
        reads.push_back(last_);
        const std::string reply = replies.count(last_) != 0 ? replies[last_] : "ERROR CDE";
        // Room is needed for the terminator as well: the nine characters of "ERROR CDE" need a
        // buffer of at least 10 bytes. A reply that does not fit fails the read instead of being
        // cut.
        if (reply.size() + 1 > size) {
            return 0;
        }
        // The terminator is copied into the buffer, but the count handed back leaves it out.
        std::memcpy(buffer, reply.c_str(), reply.size() + 1);
        *bytesRead = static_cast<uint32_t>(reply.size());
        return 1;
    }

private:
    std::string last_;
};

// GoogleTest builds a new fixture object for each test, so the published values start empty and
// nothing carries over from one test to the next.
class QuillonPrinterInfo : public quillontest::SessionLinkFixture {
protected:
    void SetUp() override { SetUpSession(5); }
    // Searches the fixture's own logger, which keeps its lines for the whole test. Tests that run
    // several cases use a logger per case and ask that one instead.
    bool Logged(const std::string& text) { return logger_.Contains(text); }

    MemoryPublisher published_;
};

// The group bits serve as keys of the in-memory store, so they must be the same constants the
// readers pass to Publish.
constexpr int kRibbon = utility::kGroupRibbon;
constexpr int kCleaning = utility::kGroupCleaning;
constexpr int kStandby = utility::kGroupStandby;
constexpr int kIdentity = utility::kGroupIdentity;

// The first call uses the emulator's own answer and returns 1. The scripted replies then show that
// the comparison is exact: a different case, a trailing blank and a refusal each give 0.
TEST_F(QuillonPrinterInfo, UnclaimPassesOnlyOnAnExactOk) {
    EXPECT_EQ(utility::SetPrinterUnclaim(&logger_, instance_.get(), com_.get(), &request_), 1);
    EXPECT_TRUE(Logged("[INFO   ] [SetPrinterUnclaim] [Send Printer Unclaim command] [pass] [Printer instance: \"Duvo "
                       "Link\"] {utility::SetPrinterUnclaim}"))
        << quillontest::Dump(logger_);
    for (const char* reply : {"ok", "OK ", "ERROR CDE"}) {
        SCOPED_TRACE(reply);
        Reply("Pcla;0", reply);
        EXPECT_EQ(utility::SetPrinterUnclaim(&logger_, instance_.get(), com_.get(), &request_), 0);
    }
    EXPECT_TRUE(Logged("[SetPrinterUnclaim] [Send Printer Unclaim command] [fail]"));
}

TEST_F(QuillonPrinterInfo, RibbonInfoPublishesEveryItemTheEmulatorAnswers) {
    Reply("Rrt;qty", "250");
    utility::GetRibbonInfo(&logger_, instance_.get(), com_.get(), &request_, 4, 1, 0, &published_);
    // Indexed by item id minus one. Item 3 is the ribbon type given by the caller, the 4 in the
    // call above, while item 5 is the scripted quantity of 250.
    const char* kExpected[] = {"1",     "R5F008E1",           "4", "87", "250", "M3A0", "RS0000123456",
                               "K7X01", "YMCKO colour ribbon"};
    for (int id = 1; id <= 9; ++id) {
        EXPECT_EQ(published_.Item(kRibbon, id), kExpected[id - 1]) << "item " << id;
    }
    EXPECT_TRUE(Logged("[DEBUG  ] [GetRibbonInfo] [pass]")) << quillontest::Dump(logger_);
    EXPECT_TRUE(Logged("[DEBUG  ] [GetRibbonInfo] [internal code] [READ] [M3A0] [Printer instance: \"Duvo Link\"] "
                       "{utility::GetRibbonInfo}"));
}

// Each row scripts one reply, runs the full reader and looks at the item that reply feeds. The
// capacities show at their edges: five characters pass for the quantity and six do not, 64 pass
// for the label and 65 do not.
TEST_F(QuillonPrinterInfo, RibbonInfoValueRulesAndFailureValues) {
    const struct {
        const char* command;
        std::string reply;
        int item;
        // Null means that the reply itself is the expected value, which saves spelling out the
        // 64-character label a second time.
        const char* published;
    } kCases[] = {
        {"Rrt;qty", "12345", 5, "12345"},
        {"Rrt;qty", "123456", 5, "<re>"},   // six digits do not fit the five-character capacity
        {"Rrt;progress", "87abc", 4, "87"}, // digits then letters: the digits' number
        {"Rrt;progress", "12345", 4, "<re>"},
        {"Rrt;progress", "x12", 4, "<re>"},
        {"Rrt;label", std::string(64, 'L'), 9, nullptr},
        {"Rrt;label", std::string(65, 'L'), 9, "<re>"},
        {"Rrt;ref", "ERR RIB DETECTION", 2, "<re>"},
        {"Rrt;ref", "OK", 2, "<re>"}, // an acknowledgement is never a value
        {"Rrt;ref", "", 2, "<re>"},
        {"Rrt;m3", "Time out", 6, "<re>"},
    };
    for (const auto& c : kCases) {
        const std::string& reply = c.reply;
        SCOPED_TRACE(c.command + std::string(" -> ") + reply);
        Reply(c.command, reply);
        utility::GetRibbonInfo(&logger_, instance_.get(), com_.get(), &request_, 4, 1, 0, &published_);
        // The null case falls back to the reply of the row, so the longest label that fits must
        // come through whole.
        EXPECT_EQ(published_.Item(kRibbon, c.item), c.published != nullptr ? c.published : reply);
        // One refused or unfit item leaves the others read.
        EXPECT_EQ(published_.Item(kRibbon, 7), "RS0000123456");
        // The scripted answer has to go before the next row, otherwise a refusal from this one
        // would still be in force there. The assertion ends the test if it cannot be removed, as
        // the later rows would prove nothing.
        ASSERT_TRUE(control_.ClearReply(c.command));
    }
}

// The three numbers in the reader's call are the ribbon type, whether a ribbon is present and
// whether only the progress is wanted. The type -1 is unknown: it fails item 3 and the final log
// line, while the items read from the printer are still published.
TEST_F(QuillonPrinterInfo, RibbonInfoUnknownTypeAndShortModes) {
    Reply("Rrt;qty", "250");
    utility::GetRibbonInfo(&logger_, instance_.get(), com_.get(), &request_, -1, 1, 0, &published_);
    EXPECT_EQ(published_.Item(kRibbon, 3), "<re>");
    EXPECT_EQ(published_.Item(kRibbon, 2), "R5F008E1");
    EXPECT_TRUE(Logged("[DEBUG  ] [GetRibbonInfo] [fail]"));

    // Progress only: item 4 alone is read and published.
    published_.Store(kRibbon, 2, "stored");
    // The journal is emptied first so that the count below covers this one call and not the full
    // run before it.
    ASSERT_TRUE(control_.ClearJournal());
    Reply("Rrt;progress", "42");
    utility::GetRibbonInfo(&logger_, instance_.get(), com_.get(), &request_, 4, 1, 1, &published_);
    EXPECT_EQ(published_.Item(kRibbon, 4), "42");
    EXPECT_EQ(published_.Item(kRibbon, 2), "stored");
    // One command in total, so the short mode does not send the other reads and then drop their
    // answers.
    EXPECT_EQ(CountJournal("command"), 1u);

    // No ribbon, progress only: item 4 becomes a blank, nothing is sent, the rest keeps what was stored.
    ASSERT_TRUE(control_.ClearJournal());
    // The unknown type does no harm here: without a ribbon the progress item is blanked before any
    // use of the type could show.
    utility::GetRibbonInfo(&logger_, instance_.get(), com_.get(), &request_, -1, 0, 1, &published_);
    EXPECT_EQ(published_.Item(kRibbon, 4), " ");
    EXPECT_EQ(published_.Item(kRibbon, 2), "stored");
    EXPECT_EQ(CountJournal("command"), 0u);

    // No ribbon: "0" and blanks.
    utility::GetRibbonInfo(&logger_, instance_.get(), com_.get(), &request_, 4, 0, 0, &published_);
    EXPECT_EQ(published_.Item(kRibbon, 1), "0");
    // The call passes type 4, yet item 3 is a blank like the others: the missing ribbon outweighs
    // the type given by the caller.
    for (int id = 2; id <= 9; ++id) {
        EXPECT_EQ(published_.Item(kRibbon, id), " ") << "item " << id;
    }
}

// Item 2 is the "Rco;r" reply minus the "Rco;s" reply: 5000 - 4990 = 10. With equal counters the
// "Rco;n" reply decides: 5000 - 5000 gives "0" when it is 3, but "/" when it is 0.
TEST_F(QuillonPrinterInfo, CleaningCountersAndTheDifferenceRule) {
    const struct {
        const char* r;
        const char* s;
        const char* n;
        const char* item2;
        // Whether the reader's final line says pass. A "/" alone does not make a failure: the
        // second and third rows publish it and still pass, and only the refused read in the last
        // row fails.
        bool passes;
    } kCases[] = {
        {"5000", "4990", "3", "10", true},
        {"4990", "5000", "3", "/", true}, // a negative difference is no count, and no failure
        {"5000", "5000", "0", "/", true}, // never cleaned
        {"5000", "5000", "3", "0", true},
        {"ERROR CDE", "5000", "3", "/", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.r) + " " + c.s + " " + c.n);
        Reply("Rco;r", c.r);
        Reply("Rco;s", c.s);
        Reply("Rco;n", c.n);
        // The counts checked for the refused row must cover that run alone, as the rows before it
        // send the same commands.
        ASSERT_TRUE(control_.ClearJournal());
        // A logger for each row: in a shared one the pass lines of the first four rows would still
        // be found when the last row expects none.
        quillontest::CapturingLogger logger;
        utility::GetCleaningInfo(&logger, instance_.get(), com_.get(), &request_, &published_);
        EXPECT_EQ(published_.Item(kCleaning, 2), c.item2);
        EXPECT_EQ(published_.Item(kCleaning, 1), "1250");
        // Item 3 holds the "Rco;n" reply in every row, also where item 2 could not be worked out.
        EXPECT_EQ(published_.Item(kCleaning, 3), c.n);
        EXPECT_EQ(published_.Item(kCleaning, 4), "2");
        EXPECT_EQ(published_.Item(kCleaning, 5), "1"); // a valid status without the cleaning bit
        EXPECT_EQ(logger.Contains("[DEBUG  ] [GetCleaningInfo] [pass]"), c.passes) << quillontest::Dump(logger);
        if (!c.passes) {
            // A refused "Rco;r" skips "Rco;s" and the first "Rco;n"; item 3 still sends its own.
            EXPECT_EQ(CountJournal("command", "Rco;s"), 0u);
            EXPECT_EQ(CountJournal("command", "Rco;n"), 1u);
            EXPECT_TRUE(logger.Contains("[GetCleaningInfo] [Info2] [2a] [fail]"));
        }
    }
}

TEST_F(QuillonPrinterInfo, CleaningCountersThatCannotBeReadArePublishedAsSlash) {
    for (const char* command : {"Rco;clp", "Rco;r", "Rco;s", "Rco;n", "Rco;cnac"}) {
        Reply(command, "ERROR PARAMETRES");
    }
    utility::GetCleaningInfo(&logger_, instance_.get(), com_.get(), &request_, &published_);
    // Stops at 4 because item 5 comes from the printer status and not from a counter reply, so the
    // refusals do not turn it into "/".
    for (int id = 1; id <= 4; ++id) {
        EXPECT_EQ(published_.Item(kCleaning, id), "/") << "item " << id;
    }
    EXPECT_TRUE(Logged("[DEBUG  ] [GetCleaningInfo] [fail]"));
}

// Item 1 is "1" only for the reply "E", and item 3 is "1" for a time other than 0. Items 2 and 4
// are the delay and the time, with 1800 and 600 in place of a 0 or an unreadable reply. Item 5 is
// "1" only when items 1 and 3 are both "0": "D" with a time of 0 gives 1, "D" with 300 gives 0.
TEST_F(QuillonPrinterInfo, StandbyItemsFromSwitchDelayAndTime) {
    const struct {
        const char* sw;
        const char* delay;
        const char* time;
        const char* items[5];
        // The lower-case "e" gives the same item 1 as "D" but fails the run, because it is neither
        // of the two accepted letters.
        bool passes;
    } kCases[] = {
        {"E", "900", "300", {"1", "900", "1", "300", "0"}, true},
        {"E", "900", "0", {"1", "900", "0", "600", "0"}, true},
        {"D", "900", "0", {"0", "900", "0", "600", "1"}, true},
        {"D", "0", "300", {"0", "1800", "1", "300", "0"}, true}, // a delay of 0 is the default, no failure
        {"e", "900", "300", {"0", "900", "1", "300", "0"}, false},
        {"ERROR CDE", "ERROR CDE", "Time out", {"0", "1800", "0", "600", "1"}, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.sw) + " " + c.delay + " " + c.time);
        // All three replies are set again in each row, so nothing of the row before remains and no
        // clearing is needed.
        Reply("Rsdc;1", c.sw);
        Reply("Rsdc;2", c.delay);
        Reply("Rst", c.time);
        quillontest::CapturingLogger logger;
        utility::GetStandbyInfo(&logger, instance_.get(), com_.get(), &request_, &published_);
        for (int id = 1; id <= 5; ++id) {
            EXPECT_EQ(published_.Item(kStandby, id), c.items[id - 1]) << "item " << id;
        }
        EXPECT_EQ(logger.Contains("[DEBUG  ] [GetStandbyInfo] [pass]"), c.passes) << quillontest::Dump(logger);
    }
}

TEST_F(QuillonPrinterInfo, PrinterInfoFullRunPublishesAllThirtyFiveItems) {
    // The 0 asks for the full run; with 1 in its place the reader refreshes the counters only.
    utility::GetPrinterInfo(&request_, &logger_, instance_.get(), com_.get(), 0, &published_);
    // Refused items count as well, since they are published as "<re>" and not left out. That keeps
    // the number at 35 whatever the printer can answer.
    EXPECT_EQ(published_.Count(kIdentity), 35u);
    EXPECT_EQ(published_.Item(kIdentity, 1), "EUR");
    EXPECT_EQ(published_.Item(kIdentity, 2), "K0A1B2C3D4");
    EXPECT_EQ(published_.Item(kIdentity, 7), "IP_EMU");         // the spooler's port of the printer
    EXPECT_EQ(published_.Item(kIdentity, 9), emulator_.Host()); // the address the printer listens on
    EXPECT_EQ(published_.Item(kIdentity, 12), "1");             // "Auto"
    EXPECT_EQ(published_.Item(kIdentity, 19), "7800");
    EXPECT_EQ(published_.Item(kIdentity, 27), "<re>"); // module missing: a refusal for this read
    // The single refusal of item 27 is enough to turn the final line into a failure, although the
    // other items were published.
    EXPECT_TRUE(Logged("[DEBUG  ] [GetPrinterInfo] [fail]"));
    EXPECT_TRUE(Logged("[DEBUG  ] [GetPrinterInfo] [zone] [READ] [EUR] [Printer instance: \"Duvo Link\"] "
                       "{utility::GetPrinterInfo}"));
}

TEST_F(QuillonPrinterInfo, PrinterInfoOptionalReadsAndWidths) {
    // Every optional module answers, so only the step under test decides the final line.
    for (const char* command :
         {"Rwifi;all", "Clcd;Rfv", "Clcd;Rbmp", "Clam;1;Rfv", "Clam;2;Rfv", "Clam;1;Rsn", "Clam;2;Rsn"}) {
        Reply(command, "V1");
    }
    // The answers to put back after each row. Every command used in the table needs an entry here,
    // because the lookup with at() throws for a missing one.
    const std::map<std::string, std::string> kDefaults = {
        {"Rip", emulator_.Host()}, {"Rip;1", "Auto"}, {"Rsn", "K0A1B2C3D4"}, {"Rksn", "FK0001"}};
    // The rows separate what is published from what counts as a failure. "OPT NOT AVAILABLE."
    // fails the address, stands for "1" in the DHCP item without a failure, and is kept as plain
    // text for "Rksn". The serial number takes 32 characters and refuses 33.
    const struct {
        const char* command;
        std::string reply;
        int id;
        const char* published;
        bool passes;
    } kCases[] = {
        {"Rip", "OPT NOT AVAILABLE.", 9, "<re>", false},
        {"Rip;1", "OPT NOT AVAILABLE.", 12, "1", true}, // no DHCP answer: assumed on, not a failure
        {"Rip;1", "Static", 12, "0", true},
        {"Rip;1", "auto", 12, "0", true}, // the word is looked for as written
        {"Rip;1", "Mode Auto", 12, "1", true},
        {"Rsn", std::string(32, 'S'), 2, nullptr, true},
        {"Rsn", std::string(33, 'S'), 2, "<re>", false},
        {"Rksn", "OPT NOT AVAILABLE.", 23, "OPT NOT AVAILABLE.", true}, // no module refusal for this read
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.command + std::string(" -> ") + c.reply);
        Reply(c.command, c.reply);
        // A new logger for each row, so that a pass line from an earlier row cannot answer for
        // this one.
        quillontest::CapturingLogger logger;
        utility::GetPrinterInfo(&request_, &logger, instance_.get(), com_.get(), 0, &published_);
        EXPECT_EQ(published_.Item(kIdentity, c.id), c.published != nullptr ? c.published : c.reply);
        EXPECT_EQ(logger.Contains("[DEBUG  ] [GetPrinterInfo] [pass]"), c.passes) << quillontest::Dump(logger);
        Reply(c.command, kDefaults.at(c.command)); // back to the profile's answer
    }
}

TEST_F(QuillonPrinterInfo, PrinterInfoCountersOnlySendsFourReads) {
    published_.Store(kIdentity, 1, "stored");
    ASSERT_TRUE(control_.ClearJournal());
    utility::GetPrinterInfo(&request_, nullptr, instance_.get(), com_.get(), 1, &published_);
    // Four commands in all, and each of the four below exactly once, together show that nothing
    // else was sent.
    EXPECT_EQ(CountJournal("command"), 4u);
    for (const char* command : {"Rstc;3", "Rstc;2", "Rco;cl", "Rco;gcl"}) {
        EXPECT_EQ(CountJournal("command", command), 1u) << command;
    }
    EXPECT_EQ(published_.Item(kIdentity, 1), "stored");
    EXPECT_EQ(published_.Item(kIdentity, 20), "5600");
    EXPECT_EQ(published_.Item(kIdentity, 22), "2");
    // The four counters plus item 1, which the test stored itself.
    EXPECT_EQ(published_.Count(kIdentity), 5u);
}

TEST_F(QuillonPrinterInfo, FlipThenColourReaderRefreshTheirOwnItems) {
    Reply("Rksn", "OPT NOT AVAILABLE.");
    utility::GetPrinterFlipInfo(&request_, &logger_, instance_.get(), com_.get(), &published_);
    EXPECT_EQ(published_.Item(kIdentity, 23), "OPT NOT AVAILABLE.");
    EXPECT_EQ(published_.Item(kIdentity, 24), "Standard");
    EXPECT_EQ(published_.Item(kIdentity, 26), "AK0001");
    EXPECT_TRUE(Logged("[DEBUG  ] [GetPrinterFlipInfo] [pass]")) << quillontest::Dump(logger_);

    // The answer changes between the two readers, so item 26 moving from "AK0001" to "AK0002"
    // shows that the colour reader reads it anew.
    Reply("Rauth", "AK0002");
    Reply("Rmoo;m", "ERROR CDE");
    utility::GetPrinterColorInfo(&request_, &logger_, instance_.get(), com_.get(), &published_);
    EXPECT_EQ(published_.Item(kIdentity, 23), "OPT NOT AVAILABLE.");
    EXPECT_EQ(published_.Item(kIdentity, 24), "Standard");
    EXPECT_EQ(published_.Item(kIdentity, 26), "AK0002");
    EXPECT_EQ(published_.Item(kIdentity, 35), "<re>");
    EXPECT_TRUE(Logged("[DEBUG  ] [GetPrinterColorInfo] [fail]"));
    // The two runs together touch four ids: 23, 24, 26 and 35. The refused item 35 is among them
    // because it is published as "<re>".
    EXPECT_EQ(published_.Count(kIdentity), 4u);
}

TEST_F(QuillonPrinterInfo, NoLoggerPublishesTheSameValues) {
    Reply("Rrt;qty", "250");
    // A separate publisher for the silent run; with a shared one the second run would overwrite
    // the values it is to be compared with.
    MemoryPublisher quiet;
    utility::GetRibbonInfo(nullptr, instance_.get(), com_.get(), &request_, 4, 1, 0, &quiet);
    utility::GetRibbonInfo(&logger_, instance_.get(), com_.get(), &request_, 4, 1, 0, &published_);
    for (int id = 1; id <= 9; ++id) {
        EXPECT_EQ(quiet.Item(kRibbon, id), published_.Item(kRibbon, id)) << "item " << id;
    }
}

TEST_F(QuillonPrinterInfo, FailedWriteSkipsItsReadButNotTheNextSteps) {
    ScriptedLink link;
    link.failWrite = "Rco;clp";
    // "Rco;clp" has no entry because its write is refused and no read may follow it.
    link.replies = {{"Rco;r", "20"}, {"Rco;s", "5"}, {"Rco;n", "1"}, {"Rco;cnac", "9"}};
    utility::GetCleaningInfo(&logger_, instance_.get(), &link, &request_, &published_);
    // The refused command is missing, and the other four follow in the order the reader sends
    // them. With a difference that is not 0, "Rco;n" is read just once.
    EXPECT_EQ(link.reads, (std::vector<std::string>{"Rco;r", "Rco;s", "Rco;n", "Rco;cnac"}));
    EXPECT_EQ(published_.Item(kCleaning, 1), "/");
    // 20 - 5 = 15: the failed step for item 1 does not disturb the calculation of item 2.
    EXPECT_EQ(published_.Item(kCleaning, 2), "15");
    EXPECT_EQ(published_.Item(kCleaning, 3), "1");
    EXPECT_EQ(published_.Item(kCleaning, 4), "9");
    EXPECT_EQ(published_.Item(kCleaning, 5), "2"); // no status: not valid
    EXPECT_TRUE(Logged("[DEBUG  ] [GetCleaningInfo] [Info1] [1] [WRITE] [fail]"));
    EXPECT_TRUE(Logged("[DEBUG  ] [GetCleaningInfo] [fail]"));
}

} // namespace

namespace {

// A link whose every reply fills the whole capacity the read offers, without a terminator.
class FillingLink : public FakeLink {
public:
    // The size offered by each read, in call order, which lets the test check the buffer sizes
    // themselves.
    std::vector<uint32_t> capacities;
    int32_t Write(quillon::ComRequest*, const uint8_t*, uint32_t) override { return 1; }
    // Reports as many bytes as the buffer holds, the largest count a read can give. A caller that
    // put its terminator right after the reported bytes would then write one past the end, so this
    // is the edge case for cutting a reply.
    int32_t Read(quillon::ComRequest*, uint8_t* buffer, uint32_t size, uint32_t* bytesRead) override {
        capacities.push_back(size);
        std::memset(buffer, 'A', size);
        *bytesRead = size;
        return 1;
    }
};

} // namespace

TEST_F(QuillonPrinterInfo, AReplyThatFillsTheWholeBufferIsCutWithinIt) {
    FillingLink link;
    static const utility::ReaderWords kWords = {u"DEBUG  ", u"GetPrinterInfo", u"utility::GetPrinterInfo"};
    utility::CommandExchange exchange(nullptr, instance_.get(), &link, &request_, kWords);
    ASSERT_EQ(exchange.Run("Rsn", u"SN", nullptr, 0), utility::ReplyClass::Value);
    // The read offers 512 bytes and one of them is kept for the terminator, which leaves 511
    // characters.
    EXPECT_EQ(exchange.Reply(), std::string(511, 'A'));
    EXPECT_EQ(exchange.WideReply().size(), 511u);
    // The last argument offers the read one byte more, 513, so a text of 512 characters comes
    // through whole.
    ASSERT_EQ(exchange.Run("Rwifi;all", u"wifiall", nullptr, 0, true), utility::ReplyClass::Value);
    EXPECT_EQ(exchange.Reply().size(), 512u);
    EXPECT_EQ(link.capacities, (std::vector<uint32_t>{512, 513}));
    // Published through the identity reader, such a reply does not fit its field.
    utility::GetPrinterInfo(&request_, nullptr, instance_.get(), &link, 0, &published_);
    // The 511 characters are far above the 32 that the serial number takes, so the item is refused
    // and not shortened. The wireless item below has room for all 512.
    EXPECT_EQ(published_.Item(kIdentity, 2), "<re>");
    EXPECT_EQ(published_.Item(kIdentity, 27), std::string(512, 'A'));
}
