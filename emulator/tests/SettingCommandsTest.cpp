// The printer settings the settings library reads and writes: each write answered and read back as set, and
// values out of range or malformed refused without changing the setting.
#include "EmulatorFixture.h"
#include "TestLink.h"

#include <gtest/gtest.h>

namespace {

using emutest::ReplyText;

using EmulatorSettingCommands = emutest::EmulatorFixture;

TEST_F(EmulatorSettingCommands, WritesAreReadBackAndBadValuesChangeNothing) {
    const struct {
        const char* command;
        const char* reply;
    } kSteps[] = {
        {"Rmcc", "h"},
        {"Pmcc;l", "OK"},
        {"Rmcc", "l"},
        {"Pmcc;x", "ERROR PARAMETRES"},
        {"Pmcc;hl", "ERROR PARAMETRES"},
        {"Pmcc", "ERROR PARAMETRES"},
        {"Rmcc", "l"},
        {"Rsps", "3"},
        {"Psps;20", "OK"},
        {"Rsps", "20"},
        {"Psps;21", "ERROR PARAMETRES"},
        {"Psps;-1", "ERROR PARAMETRES"},
        {"Psps;1;2", "ERROR PARAMETRES"},
        {"Psps;0", "OK"},
        {"Rsps", "0"},
        {"Rmsp", "10"},
        {"Pmsp;1", "OK"},
        {"Rmsp", "1"},
        {"Pmsp;0", "ERROR PARAMETRES"},
        {"Pmsp;11", "ERROR PARAMETRES"},
        {"Pmsp;", "ERROR PARAMETRES"},
        {"Rmsp", "1"},
        // The maintenance page's device settings.
        {"Rrm;s", "1"},
        {"Prm;s;0", "OK"},
        {"Rrm;s", "0"},
        {"Prm;s;2", "ERROR PARAMETRES"},
        {"Prm;t;1", "ERROR PARAMETRES"},
        {"Prm;s", "ERROR PARAMETRES"},
        {"Rrm;t", "ERROR PARAMETRES"},
        {"Rrm;s", "0"},
        {"Rkine;M", "D"},
        {"Pkine;M;E", "OK"},
        {"Rkine;M", "E"},
        {"Pkine;M;e", "ERROR PARAMETRES"},
        {"Pkine;M;ED", "ERROR PARAMETRES"},
        {"Rkine", "ERROR PARAMETRES"},
        {"Rkine;M", "E"},
    };
    for (const auto& step : kSteps) {
        SCOPED_TRACE(step.command);
        EXPECT_EQ(ReplyText(Exchange(step.command)), step.reply);
    }
}

} // namespace
