// A printer that stops answering in the middle of an open session: each reader gives up every exchange at
// the session's read time-out, goes on with its next step, and publishes the fixed texts of the values it
// could not read. The session manager checks the printer's status before a write, which with no answer costs
// at most the status reader's window (1 s with this tuning) and then fails the write; a write that passes has
// its read end at the read time-out. An exchange therefore ends within the read time-out plus that window.
// The callers' 2000 ms is used for the stand-by reader; the longer readers run with a shorter time-out to
// keep the run short.
#include "SessionLinkFixture.h"

#include "PrinterInfo/PrinterInfoReaders.h"
#include "PrinterInfo/PrinterInfoServices.h"

#include "../TestSupport.h"
#include "printerdata/FactoryPrinterDataGroupManager.h"
#include "printerdata/IPrinterDataManager.h"

#include <chrono>
#include <functional>

namespace {

class SilentPrinter : public quillontest::SessionLinkFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(SetUpSession(1));
        ASSERT_TRUE(control_.Drop(-1)) << control_.LastError();
    }
    void TearDown() override {
        control_.Drop(0);
        SessionLinkFixture::TearDown();
    }

    // Runs the reader with the read time-out timeoutMs and checks it ends within its exchanges' time-outs.
    void WithinTimeouts(uint32_t timeoutMs, int exchanges, const std::function<void()>& reader) {
        com_->SetTimeout(timeoutMs);
        const auto start = std::chrono::steady_clock::now();
        reader();
        const int64_t elapsed = quillontest::ElapsedMs(start);
        EXPECT_LE(elapsed, static_cast<int64_t>(exchanges) * (timeoutMs + kStatusWindowMs) + 1500);
        com_->SetTimeout(2000);
    }
    static constexpr int64_t kStatusWindowMs = 1000;

    // The published items of a group, in id order.
    std::vector<std::string> Published(int groupBit, int count) {
        return quillontest::PublishedItems(kPrinter, groupBit, count);
    }

    utility::IPrinterDataPublisher* publisher_ = utility::ServicePrinterDataPublisher();
};

TEST_F(SilentPrinter, StandbyReaderGivesUpEachReadAtTheCallersTimeout) {
    WithinTimeouts(2000, 3,
                   [&] { utility::GetStandbyInfo(&logger_, instance_.get(), com_.get(), &request_, publisher_); });
    EXPECT_EQ(Published(utility::kGroupStandby, 5), (std::vector<std::string>{"0", "1800", "0", "600", "1"}));
    for (const char* step : {"info1", "info2", "info34"}) {
        EXPECT_TRUE(logger_.Contains(std::string("[DEBUG  ] [GetStandbyInfo] [") + step + "] [fail]")) << step;
    }
    EXPECT_TRUE(logger_.Contains("[DEBUG  ] [GetStandbyInfo] [fail]"));
}

TEST_F(SilentPrinter, RibbonCleaningAndIdentityReadersPublishTheirFailureTexts) {
    WithinTimeouts(
        250, 7, [&] { utility::GetRibbonInfo(&logger_, instance_.get(), com_.get(), &request_, 4, 1, 0, publisher_); });
    EXPECT_EQ(Published(utility::kGroupRibbon, 9),
              (std::vector<std::string>{"1", "<re>", "4", "<re>", "<re>", "<re>", "<re>", "<re>", "<re>"}));

    // Four counters and the status query.
    WithinTimeouts(250, 5,
                   [&] { utility::GetCleaningInfo(&logger_, instance_.get(), com_.get(), &request_, publisher_); });
    const std::vector<std::string> cleaning = Published(utility::kGroupCleaning, 5);
    ASSERT_EQ(cleaning.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(cleaning.begin(), cleaning.begin() + 4),
              (std::vector<std::string>{"/", "/", "/", "/"}));

    // The counters of the identity group, then the flip-over and colour items.
    WithinTimeouts(250, 4,
                   [&] { utility::GetPrinterInfo(&request_, &logger_, instance_.get(), com_.get(), 1, publisher_); });
    WithinTimeouts(250, 5, [&] {
        utility::GetPrinterFlipInfo(&request_, &logger_, instance_.get(), com_.get(), publisher_);
        utility::GetPrinterColorInfo(&request_, &logger_, instance_.get(), com_.get(), publisher_);
    });
    const std::vector<std::string> identity = Published(utility::kGroupIdentity, 35);
    ASSERT_EQ(identity.size(), 35u);
    for (int id : {19, 20, 21, 22, 23, 24, 26, 35}) {
        EXPECT_EQ(identity[id - 1], "<re>") << "id " << id;
    }
    EXPECT_EQ(identity[0], " ") << "not read: the default stays";
    EXPECT_TRUE(logger_.Contains("[DEBUG  ] [GetPrinterInfo] [fail]"));
}

} // namespace
