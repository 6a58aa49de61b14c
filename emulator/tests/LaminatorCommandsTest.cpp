// The laminators and the standby delays: a laminator answers through the printer's pass-through only while
// its presence bit is set, its writes are read back and refused outside their codes and ranges, a stand-alone
// laminator takes the same commands bare, and the standby and sleep-mode writes are read back by the reads the
// information queries use.
#include "TestPaths.h"
#include "EmulatorFixture.h"
#include "TestLink.h"

#include <gtest/gtest.h>

namespace {

using emutest::ReplyText;

class EmulatorLaminatorCommands : public emutest::EmulatorFixture {
protected:
    void SetUp() override {
        kyvemu::EmulatorProcessOptions options;
        options.profile = kyvtest::TestPath("EMULATOR_PROFILES") + "/laminators.json";
        StartEmulator(options);
    }
};

TEST_F(EmulatorLaminatorCommands, PassThroughAndBareCommandsAreReadBack) {
    const struct {
        const char* command;
        const char* reply;
    } kSteps[] = {
        {"Clamt;1;5000;Rr", "1"},
        {"Clamt;2;5000;Rslam;1", "R"},
        {"Clamt;2;5000;Pslam;VR;1", "OK"},
        {"Clamt;2;5000;Rslam;1", "VR"},
        {"Clamt;1;5000;Rslam;1", "R"},
        {"Clamt;2;5000;Pslam;3;1", "ERROR PARAMETRES"}, // a mode is a code, not a number
        {"Clamt;2;5000;Pslam;r;1", "ERROR PARAMETRES"},
        {"Clamt;2;5000;Repss;ss1", "12"},
        {"Clamt;2;5000;Pepss;st2;17", "OK"},
        {"Clamt;2;5000;Repss;st2", "17"},
        {"Clamt;2;5000;Pepss;st2;07", "OK"},
        {"Clamt;2;5000;Repss;st2", "7"},
        {"Clamt;2;5000;Pepss;st2;21", "ERROR PARAMETRES"}, // the coefficients run from 0 to 20
        {"Clamt;2;5000;Pepss;st2;16500", "ERROR PARAMETRES"},
        {"Clamt;2;5000;Repss;st2", "7"},
        {"Clamt;2;5000;Pepss;slp;0", "OK"},
        {"Clamt;2;5000;Repss;slp", "0"},
        {"Clamt;2;5000;Pepss;xx;1", "ERROR PARAMETRES"},
        {"Clamt;2;5000;Ralt", "D"},
        {"Clamt;2;5000;Palt;I", "OK"},
        {"Clamt;2;5000;Ralt", "I"},
        {"Clamt;2;5000;Palt;1", "ERROR PARAMETRES"},
        {"Clamt;2;5000;Rrt;ref", "LR0002"},
        {"Clamt;1;5000;Rrt;ref", "LR0001"},
        {"Clamt;1;5000;Rrt;progress", "45"},
        {"Clamt;1;5000;Rs;T1", "8560"},
        {"Clamt;1;5000;Rs;T2", "5398"},
        {"Clamt;1;5000;Rtr;T", "16500"},
        {"Clamt;1;5000;Xyz", "ERROR CDE"},
        {"Clamt;3;5000;Rr", "ERROR PARAMETRES"},
        {"Clamt;1;abc;Rr", "ERROR PARAMETRES"},
        {"Rlpm", "A"},
        {"Plpm;S", "OK"},
        {"Rlpm", "S"},
        {"Plpm;2", "ERROR PARAMETRES"},
        {"Psa;1", "OK"},
        {"Rslam;1", "R"},
        {"Pslam;RV;1", "OK"},
        {"Clamt;1;5000;Rslam;1", "RV"},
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
