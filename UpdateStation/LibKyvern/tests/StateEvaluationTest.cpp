/*
 * Checks how status words and conditions become a state number and a severity. A row of Words is
 * turned into a hardware status by StatusOf and given to a KyvDeviceState, whose result is
 * compared. Many rows set two causes at once to fix which one wins, so a change in the order of
 * evaluation shows up here.
 */
#include "KyvDeviceState.h"

#include "DeviceTables.h"

#include <gtest/gtest.h>

namespace {

// The table fills this by position, so the order of the fields matters. Giving the links replaces
// the default, which is why rows with a further link flag name kLinkRead again.
struct Words {
    uint32_t config = 0, info = 0, warning = 0, error = 0, ext0 = 0, ext1 = 0, links = kyvio::kLinkRead;
    uint16_t session = 0;
};

kyvio::KyvHwStatus StatusOf(const Words& w) {
    kyvio::KyvHwStatus s;
    s.config = w.config;
    s.info = w.info;
    s.warning = w.warning;
    s.error = w.error;
    s.ext[0] = w.ext0;
    s.ext[1] = w.ext1;
    s.linkFlags = w.links;
    s.sessionId = w.session;
    return s;
}

// Bit n of a status word, for n from 0 to 31; B(25) is 0x02000000.
constexpr uint32_t B(int n) {
    return 1u << n;
}

// It reports an error on purpose: if update() took this kind into account, the state could hardly
// stay as it was.
class OtherKind : public kyvio::HardwareStatus {
public:
    OtherKind() : HardwareStatus(2) {}
    bool refresh(kyvio::Connection*) override { return false; }
    bool isReady() const override { return false; }
    bool hasWarning() const override { return false; }
    bool hasError() const override { return true; }
    bool isPrintSession() const override { return false; }
};

} // namespace

TEST(LibKyvernStateEvaluation, TheChain) {
    // Pairs of rows show precedence. Error bit 25 alone gives 44, but 27 together with ext1 bit 5.
    // Warning bit 24 gives 59, but 6 once info bit 26 is set. Session 2 counts as printing (14),
    // session 9 does not (6).
    const struct {
        const char* what;
        Words words;
        int state;
        int severity;
    } kCases[] = {
        {"all words zero", {}, 6, 1},
        {"failed read after a good one", {0, 0, 0, 0, 0, 0, kyvio::kLinkRead | kyvio::kLinkOffline}, 3, 0},
        {"no frame", {0, 0, 0, B(25), 0, 0, kyvio::kLinkRead | kyvio::kLinkNoFrame}, 7, 0},
        {"no frame, then a failed read",
         {0, 0, 0, 0, 0, 0, kyvio::kLinkRead | kyvio::kLinkNoFrame | kyvio::kLinkOffline},
         7,
         0},
        {"unmanaged without a read", {0, 0, 0, 0, 0, 0, kyvio::kLinkUnmanaged}, 1, 0},
        {"standby", {0, B(21)}, 4, 1},
        {"laminator mechanical before cover", {0, 0, 0, B(25), 0, B(5)}, 27, 3},
        {"cover open error", {0, 0, 0, B(25)}, 44, 3},
        {"laminate end masked", {0, 0, 0, 0, B(23), B(13)}, 6, 1},
        {"laminate end", {0, 0, 0, 0, 0, B(13)}, 23, 2},
        {"laminator temperature", {0, 0, 0, 0, B(15)}, 30, 2},
        {"laminating", {0, 0, 0, 0, B(17)}, 17, 1},
        {"laminator cleaning", {0, 0, 0, 0, 0, B(19)}, 18, 1},
        {"bad ribbon with info 3", {0, B(3), 0, B(22)}, 6, 1},
        {"bad ribbon", {0, 0, 0, B(22)}, 48, 2},
        {"feeder error first", {0, 0, B(17), B(27)}, 75, 3},
        {"feeder empty", {0, 0, B(24)}, 59, 2},
        {"feeder empty hidden by info 26", {0, B(26), B(24)}, 6, 1},
        {"cover open warning", {0, 0, B(17)}, 61, 2},
        {"cleaning running", {0, B(5)}, 13, 1},
        {"firmware updating", {0, B(1)}, 16, 1},
        {"cleaning required", {0, B(8)}, 69, 2},
        {"last cleaning in warranty", {0, B(14)}, 70, 2},
        {"last cleaning out of warranty", {0, B(14) | B(15)}, 6, 1},
        {"feature", {0, 0, 0, B(15)}, 84, 3},
        {"encoding", {0, B(6)}, 12, 1},
        {"print session", {0, 0, 0, 0, 0, 0, kyvio::kLinkRead, 2}, 14, 1},
        {"printing", {0, B(7)}, 14, 1},
        {"library session", {0, 0, 0, 0, 0, 0, kyvio::kLinkRead, 9}, 6, 1},
        {"busy needs its condition", {0, B(0)}, 6, 1},
    };
    for (const auto& c : kCases) {
        // A new object for each row, so that no earlier status can influence the result.
        kyvio::KyvDeviceState state;
        state.update(StatusOf(c.words));
        EXPECT_EQ(state.state(), c.state) << c.what;
        EXPECT_EQ(state.severity(), c.severity) << c.what;
    }
}

TEST(LibKyvernStateEvaluation, ConditionsAndKinds) {
    kyvio::KyvDeviceState fresh;
    EXPECT_EQ(fresh.state(), 3);
    EXPECT_EQ(fresh.severity(), 0);
    // A status of another kind changes nothing.
    fresh.update(OtherKind());
    EXPECT_EQ(fresh.state(), 3);

    Words noFlip;
    kyvio::KyvDeviceState flip;
    // The same all-zero words give state 6 in the table above; the condition alone turns that into
    // 80.
    flip.setCondition(61, true);
    flip.update(StatusOf(noFlip));
    EXPECT_EQ(flip.state(), 80);
    Words busy;
    busy.info = B(0);
    kyvio::KyvDeviceState withBusy;
    // Info bit 0 without this condition gives 6 with severity 1, as the table's last row shows;
    // with it the result is 8 with severity 2.
    withBusy.setCondition(6, true);
    withBusy.update(StatusOf(busy));
    EXPECT_EQ(withBusy.state(), 8);
    EXPECT_EQ(withBusy.severity(), 2);
}
