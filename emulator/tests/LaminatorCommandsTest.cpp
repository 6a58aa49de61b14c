// The laminators and the standby delays: a laminator answers through the printer's pass-through only while
// its presence bit is set, its writes are read back, a stand-alone laminator takes the same commands bare, and
// the standby and sleep-mode writes are read back by the reads the information queries use.
#include "EmulatorFixture.h"
#include "TestLink.h"

#include <gtest/gtest.h>

namespace {

using emutest::ReplyText;

class EmulatorLaminatorCommands : public emutest::EmulatorFixture {
protected:
    void SetUp() override {
        kyvemu::EmulatorProcessOptions options;
        options.profile = std::string(EMULATOR_PROFILES) + "/laminators.json";
        StartEmulator(options);
    }
};

TEST_F(EmulatorLaminatorCommands, PassThroughAndBareCommandsAreReadBack) {
    const struct {
        const char* command;
        const char* reply;
    } kSteps[] = {
        {"Clamt;1;5000;Rr", "1"},
        {"Clamt;2;5000;Rslam;1", "1"},
        {"Clamt;2;5000;Pslam;3;1", "OK"},
        {"Clamt;2;5000;Rslam;1", "3"},
        {"Clamt;1;5000;Rslam;1", "1"},
        {"Clamt;2;5000;Pepss;st2;17000", "OK"},
        {"Clamt;2;5000;Repss;st2", "17000"},
        {"Clamt;2;5000;Pepss;xx;1", "ERROR PARAMETRES"},
        {"Clamt;2;5000;Palt;1", "OK"},
        {"Clamt;2;5000;Ralt", "1"},
        {"Clamt;2;5000;Rrt;ref", "LR0002"},
        {"Clamt;1;5000;Rrt;ref", "LR0001"},
        {"Clamt;1;5000;Rrt;progress", "45"},
        {"Clamt;1;5000;Rs;T1", "16450"},
        {"Clamt;1;5000;Rs;T2", "16520"},
        {"Clamt;1;5000;Rtr;T", "16500"},
        {"Clamt;1;5000;Xyz", "ERROR CDE"},
        {"Clamt;3;5000;Rr", "ERROR PARAMETRES"},
        {"Clamt;1;abc;Rr", "ERROR PARAMETRES"},
        {"Rlpm", "0"},
        {"Plpm;2", "OK"},
        {"Rlpm", "2"},
        {"Psa;1", "OK"},
        {"Rslam;1", "1"},
        {"Pslam;2;1", "OK"},
        {"Clamt;1;5000;Rslam;1", "2"},
        {"Rst", "300"},
        {"Pst;600", "OK"},
        {"Rst", "600"},
        {"Pst;x", "ERROR PARAMETRES"},
        {"Rsdc;1", "E"},
        {"Rsdc;2", "900"},
        {"Psdc;d", "OK"},
        {"Rsdc;1", "D"},
        {"Psdc;e;120", "OK"},
        {"Rsdc;1", "E"},
        {"Rsdc;2", "120"},
        {"Psdc;e", "ERROR PARAMETRES"},
    };
    for (const auto& step : kSteps) {
        SCOPED_TRACE(step.command);
        EXPECT_EQ(ReplyText(Exchange(step.command)), step.reply);
    }
}

TEST_F(EmulatorLaminatorCommands, LaminatorWithoutItsPresenceBitIsNotAvailable) {
    ASSERT_TRUE(control_.SetFlag("laminator2", false));
    EXPECT_EQ(ReplyText(Exchange("Clamt;2;5000;Rr")), "OPT NOT AVAILABLE.");
    EXPECT_EQ(ReplyText(Exchange("Clamt;1;5000;Rr")), "1");
    // The presence bits are where the raw status readers look: byte 17 bit 0x08, byte 21 bit 0x80.
    ASSERT_TRUE(control_.SetFlag("laminator2", true));
    kyvemu::EmulatorState state;
    ASSERT_TRUE(control_.State(&state));
    EXPECT_EQ(state.raw[17] & 0x08, 0x08);
    EXPECT_EQ(state.raw[21] & 0x80, 0x80);
    // A fixed reply of a whole pass-through text answers in place of the laminator.
    ASSERT_TRUE(control_.SetReply("Clamt;2;5000;Rr", "ERROR RIBBON"));
    EXPECT_EQ(ReplyText(Exchange("Clamt;2;5000;Rr")), "ERROR RIBBON");
}

} // namespace
