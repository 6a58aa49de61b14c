// The maintenance wizards' side of the virtual printer: the named flags of the bits they test, the ribbon type
// without a ribbon, and a lamination that keeps the laminator busy for its time.
#include "EmulatorFixture.h"

#include <chrono>
#include <thread>

using emutest::ParseRawStatus;
using emutest::ReplyText;

class EmulatorMaintenance : public emutest::EmulatorFixture {
protected:
    // Sends the request as raw JSON and drops the answer text; only the result counts, and it is
    // false when the printer refuses the time, as for -1 below.
    bool SetLaminationMs(int ms) {
        std::string answer;
        return control_.Request("{\"op\":\"set_lamination\",\"ms\":" + std::to_string(ms) + "}", &answer);
    }
    // Fetches a fresh status on each call, so it can be polled. Byte 17 lies in the first
    // extension block, the second of its four bytes.
    bool Laminating() { return (ParseRawStatus(StatusByHalfClose()).raw[17] & 0x02) != 0; }
};

TEST_F(EmulatorMaintenance, NamedFlagsOfTheWizardsBits) {
    const struct {
        const char* flag;
        int rawByte;
        uint8_t rawMask;
    } kCases[] = {
        {"cleaning_required", 6, 0x01},
        {"clean_out_of_warranty", 6, 0x40},
        {"head_out_of_warranty", 6, 0x80},
        {"laminating", 17, 0x02},
        {"card_module", 17, 0x20},
        {"laminator_warming", 18, 0x80},
        {"controlled_mode", 18, 0x40},
        {"card_module_ready", 19, 0x80},
        {"laminator_ribbon_unread", 21, 0x40},
        {"laminator_state_21_10", 21, 0x10},
        {"no_film", 22, 0x80},
        {"laminator_cover_open", 22, 0x40},
        {"laminator_unavailable", 22, 0x40},
        {"film_ended", 22, 0x20},
        {"laminator_hopper_full", 22, 0x10},
        {"film_unsupported", 22, 0x08},
        {"laminator_temperature_error", 23, 0x80},
        {"lamination_error", 23, 0x40},
        {"laminator_mechanical_error", 23, 0x20},
        {"film_ended_error", 23, 0x10},
        {"laminator_cover_open_error", 23, 0x08},
    };
    // Each flag is set and cleared again before the next one. That lets laminator_cover_open and
    // laminator_unavailable share bit 0x40 of byte 22 without disturbing each other.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.flag);
        for (bool on : {true, false}) {
            ASSERT_TRUE(control_.SetFlag(c.flag, on)) << control_.LastError();
            const emutest::RawStatusRecord status = ParseRawStatus(StatusByHalfClose());
            ASSERT_TRUE(status.valid);
            // Compares the whole byte, not just the masked bit, so a neighbouring bit that is set
            // also fails the case. This relies on these bytes being 0 at the start.
            EXPECT_EQ(status.raw[c.rawByte], on ? c.rawMask : 0) << "only that bit of byte " << c.rawByte;
        }
    }
}

TEST_F(EmulatorMaintenance, RibbonTypeWithoutARibbonOverridesTheFixedReply) {
    EXPECT_EQ(ReplyText(Exchange("Rrt;type")), "4");
    ASSERT_TRUE(control_.SetFlag("no_ribbon", true));
    EXPECT_EQ(ReplyText(Exchange("Rrt;type")), "ERR RIB DETECTION");
    // The new reply is stored although the missing ribbon hides it: the read still gives the
    // detection error here, and "5" appears once the flag is cleared.
    ASSERT_TRUE(control_.SetReply("Rrt;type", "5"));
    EXPECT_EQ(ReplyText(Exchange("Rrt;type")), "ERR RIB DETECTION");
    EXPECT_EQ(ReplyText(Exchange("Rrt;ref")), "R5F008E1") << "other ribbon reads keep their replies";
    ASSERT_TRUE(control_.SetFlag("no_ribbon", false));
    EXPECT_EQ(ReplyText(Exchange("Rrt;type")), "5");
}

TEST_F(EmulatorMaintenance, LaminationHoldsTheLaminatingBitForItsTime) {
    using Clock = std::chrono::steady_clock;
    ASSERT_TRUE(SetLaminationMs(300));
    // Without a laminator the card only leaves.
    EXPECT_EQ(ReplyText(Exchange("Si")), "OK");
    EXPECT_EQ(ReplyText(Exchange("Se")), "OK");
    EXPECT_FALSE(Laminating());

    ASSERT_TRUE(control_.SetFlag("laminator", true));
    EXPECT_EQ(ReplyText(Exchange("Si")), "OK");
    // Taken before Se is sent, so the measured time includes the exchange and cannot come out
    // shorter than the time the bit was held.
    const Clock::time_point started = Clock::now();
    EXPECT_EQ(ReplyText(Exchange("Se")), "OK");
    EXPECT_TRUE(Laminating());
    while (Laminating()) {
        // Ends the test with a failure if the bit never clears, instead of looping forever.
        ASSERT_LT(Clock::now() - started, std::chrono::seconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const auto held = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
    EXPECT_GE(held, 300);
    // The upper limit is far above 300 ms because status exchanges and the 10 ms pauses add to the
    // measured time.
    EXPECT_LT(held, 2000);

    // Time 0: the bit stays as the control channel set it.
    ASSERT_TRUE(SetLaminationMs(0));
    EXPECT_EQ(ReplyText(Exchange("Se")), "OK");
    EXPECT_FALSE(Laminating());
    // With time 0, Se neither sets nor clears the bit: it stayed off above, and stays on once the
    // flag has set it.
    ASSERT_TRUE(control_.SetFlag("laminating", true));
    EXPECT_EQ(ReplyText(Exchange("Se")), "OK");
    EXPECT_TRUE(Laminating());
    EXPECT_FALSE(SetLaminationMs(-1));
}
