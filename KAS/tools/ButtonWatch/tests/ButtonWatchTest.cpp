// ButtonWatch against the platform's named events: the test holds the button events as the centre service
// does and waits on them while the tool runs.
#include "TempMachineRoot.h"
#include "ToolRunner.h"

#include "platform/Event.h"
#include "platform/WinError.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using tooltest::RunTool;
using tooltest::ToolResult;

namespace {

class ButtonWatchTest : public ::testing::Test {
protected:
    // The four button events with the suffix, created as the centre service creates them.
    void HoldEvents(const std::string& suffix) {
        // Lets go of the previous handles first, so a repeated call with the same suffix does not
        // open events that this fixture still holds signalled.
        events_.clear();
        for (int i = 1; i <= 4; ++i) {
            uint32_t error = 0;
            events_.push_back(platform::Event::Create("Global\\SMB" + std::to_string(i) + suffix, true, false, &error));
            ASSERT_TRUE(events_.back()) << error;
        }
    }
    // One state per event in the order of creation, so index 0 is SMB1 and index 3 is SMB4.
    std::vector<bool> Signalled() {
        std::vector<bool> states;
        for (const auto& e : events_) {
            states.push_back(e->IsSignalled());
        }
        return states;
    }

    // Declared before events_, so the events are destroyed while the machine root still exists.
    kyvtest::TempMachineRoot root_;
    std::vector<std::unique_ptr<platform::Event>> events_;
};

} // namespace

TEST_F(ButtonWatchTest, EachCodeSetsItsButtonEventForTheWaitingService) {
    const struct {
        const char* code;
        int index;
    } cases[] = {{"13", 0}, {"16", 1}, {"19", 2}, {"22", 3}};
    for (const auto& c : cases) {
        HoldEvents("ABC");
        uint32_t waited = platform::kWaitFailed;
        platform::Event* target = events_[c.index].get();
        // It does not matter whether the thread or the tool gets there first: a manual-reset event
        // stays set until it is reset.
        std::thread waiter([&] { waited = platform::WaitForOne(target, 10000); });
        ToolResult r = RunTool("ButtonWatch", {c.code, "ABC"});
        // Joined before waited is read, because the thread writes it by reference.
        waiter.join();
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out + r.err, "");
        EXPECT_EQ(waited, platform::kWaitObject0) << c.code;
        // The finished wait has not reset the event, so exactly the target must still read as
        // signalled.
        std::vector<bool> expected(4, false);
        expected[c.index] = true;
        EXPECT_EQ(Signalled(), expected) << c.code;
    }
}

TEST_F(ButtonWatchTest, TheSuffixNamesThePrinter) {
    HoldEvents("PrinterA");
    // Moved out so that the next HoldEvents does not release the PrinterA events, which must still
    // exist to be checked.
    std::vector<std::unique_ptr<platform::Event>> other = std::move(events_);
    HoldEvents("PrinterB");
    EXPECT_EQ(RunTool("ButtonWatch", {"16", "PrinterB"}).exitCode, 0);
    EXPECT_EQ(Signalled(), (std::vector<bool>{false, true, false, false}));
    EXPECT_FALSE(other[1]->IsSignalled());
}

TEST_F(ButtonWatchTest, OtherCodesAndArgumentsSetNothingAndFail) {
    HoldEvents("ABC");
    const std::vector<std::vector<std::string>> cases = {
        {"14", "ABC"}, {"0", "ABC"}, {"x16", "ABC"}, {"16x", "ABC"}, {"-16", "ABC"}, {"16"}, {}, {"16", "ABC", "X"}};
    // "14" and "0" parse but have no event; "x16", "16x" and "-16" fail the digits-only check; the
    // rest have the wrong argument count.
    for (const auto& args : cases) {
        ToolResult r = RunTool("ButtonWatch", args);
        EXPECT_EQ(r.exitCode, 1) << (args.empty() ? "" : args[0]);
        EXPECT_FALSE(r.err.empty());
    }
    EXPECT_EQ(Signalled(), std::vector<bool>(4, false));

    // A name the event table cannot hold.
    ToolResult r = RunTool("ButtonWatch", {"13", std::string(300, 'S')});
    // Code 13 is valid, so the 311-character name gets as far as creating the event, hence exit
    // code 2 and not 1.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("cannot open the event"), std::string::npos);
}
