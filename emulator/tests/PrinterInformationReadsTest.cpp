// The printer-information reads of the default printer: ribbon, cleaning counters, stand-by, identity and
// module reads answer with the profile's fixed texts, and the ribbon acknowledgement with "OK".
#include "EmulatorFixture.h"
#include "TestLink.h"

#include <gtest/gtest.h>

namespace {

using emutest::ReplyText;

class EmulatorInformationReads : public emutest::EmulatorFixture {};

TEST_F(EmulatorInformationReads, DefaultProfileAnswersEveryInformationRead) {
    const struct {
        const char* command;
        const char* reply;
    } kCases[] = {
        {"Prca;0", "OK"},
        {"Rrt;type", "4"},
        {"Rrt;ref", "R5F008E1"},
        {"Rrt;progress", "87"},
        {"Rrt;qty", "250"},
        {"Rrt;label", "YMCKO colour ribbon"},
        {"Rco;clp", "1250"},
        {"Rco;c", "5200"},
        {"Rco;r", "5000 "}, // the blank ends the number for the library's pattern; the centre reads it too
        {"Rco;s;1", "4990 6000 "},
        {"Rco;s", "4990"},
        {"Rco;n", "3"},
        {"Rco;cnac", "2"},
        {"Rsdc;1", "E"},
        {"Rsdc;2", "900"},
        {"Rst", "300"},
        {"Rip", emulator_->Host().c_str()}, // the address it listens on, so that an echo reaches it
        {"Rip;1", "Auto"},
        {"Rstc;3", "7800"},
        {"Rmoo;m", "Standard"},
        {"Clam;2;Rsn", "OPT NOT AVAILABLE."},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(ReplyText(Exchange(c.command)), c.reply);
    }
    // The ribbon type set takes a decimal type and the letter t.
    EXPECT_EQ(ReplyText(Exchange("Pr;4;t")), "OK");
    EXPECT_EQ(ReplyText(Exchange("Pr;x;t")), "ERROR PARAMETRES");
    EXPECT_EQ(ReplyText(Exchange("Pr;4")), "ERROR PARAMETRES");
    // The claim release keeps its own handler: it changes the claim flag and answers "OK".
    EXPECT_EQ(ReplyText(Exchange("Pcla;0")), "OK");
}

} // namespace
