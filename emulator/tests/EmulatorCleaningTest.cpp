/*
 * Drives cleaning runs over the emulator's command port while the control channel sets faults and
 * reads back the state. A run is judged by its reply, its flag and the counters read with "Rco".
 * Each test starts on a fresh emulator from the fixture, so the expected counts are the defaults
 * plus the runs made in that test.
 */
#include "EmulatorFixture.h"
#include "TestLink.h"

#include <chrono>
#include <thread>

namespace {

using EmulatorCleaning = emutest::EmulatorFixture;

TEST_F(EmulatorCleaning, RunsAreTimedFlaggedAndCounted) {
    EXPECT_EQ(emutest::ReplyText(Exchange("Rco;n")), "3");
    EXPECT_EQ(emutest::ReplyText(Exchange("Rco;cnac")), "2");
    const auto start = std::chrono::steady_clock::now();
    auto link = Link();
    ASSERT_TRUE(link->SendCommand("Scp;T card"));
    // The cleaning flag (info bit 5, raw byte 7 bit 0x20) is up while the card runs.
    kyvemu::EmulatorState state;
    bool cleaning = false;
    // Polls for less than the 450 ms the run must last, so the flag has to be seen before the
    // answer can be out.
    while (!cleaning && std::chrono::steady_clock::now() - start < std::chrono::milliseconds(400)) {
        ASSERT_TRUE(control_.State(&state));
        cleaning = state.Flag("cleaning");
    }
    EXPECT_TRUE(cleaning);
    EXPECT_EQ(emutest::ReplyText(link->ReadAnswer()), "OK");
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(450));
    ASSERT_TRUE(control_.State(&state));
    EXPECT_FALSE(state.Flag("cleaning"));
    EXPECT_EQ(emutest::ReplyText(Exchange("Scp;Adhesive card")), "OK");
    EXPECT_EQ(emutest::ReplyText(Exchange("Rco;n")), "4");
    EXPECT_EQ(emutest::ReplyText(Exchange("Rco;cnac")), "3");
    EXPECT_EQ(emutest::ReplyText(Exchange("Scp;Other card")), "ERROR PARAMETRES");
    EXPECT_EQ(emutest::ReplyText(Exchange("Rco;zz")), "ERROR PARAMETRES");
    EXPECT_EQ(emutest::ReplyText(Exchange("Pfen;1")), "OK");
    EXPECT_EQ(emutest::ReplyText(Exchange("Pfex;1")), "OK");
}

TEST_F(EmulatorCleaning, FeederAndCardFaults) {
    ASSERT_TRUE(control_.SetFlag("feeder_empty", true));
    EXPECT_EQ(emutest::ReplyText(Exchange("Scp;T card")), "FEEDER EMPTY");
    ASSERT_TRUE(control_.SetFlag("feeder_empty", false));
    ASSERT_TRUE(control_.SetFlag("card_fault", true));
    EXPECT_EQ(emutest::ReplyText(Exchange("Scp;T card")), "DUVO");
    EXPECT_EQ(emutest::ReplyText(Exchange("Scp;Adhesive card")), "DUVO"); // the fault stays until acknowledged
    EXPECT_EQ(emutest::ReplyText(Exchange("Scs")), "OK");
    kyvemu::EmulatorState state;
    ASSERT_TRUE(control_.State(&state));
    EXPECT_FALSE(state.Flag("card_fault"));
    EXPECT_EQ(emutest::ReplyText(Exchange("Scp;T card")), "OK");
    // One run out of four went through, so the default 3 becomes 4: refused runs are not counted.
    EXPECT_EQ(emutest::ReplyText(Exchange("Rco;n")), "4");

    ASSERT_TRUE(control_.SetFlag("card_inside", true));
    ASSERT_TRUE(control_.State(&state));
    // Only the low six bits are compared; the top two bits of the byte may hold anything.
    EXPECT_EQ(state.raw[4] & 0x3F, 0x01);
}

} // namespace
