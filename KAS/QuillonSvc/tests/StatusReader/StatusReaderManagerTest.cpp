// The status reader against the emulated printer, with short tuning values: cached and forced reads, the
// spacing of readings, the retry windows of a printer that answers nothing, and stop events.
#include "../BidiCom/PrinterLinkFixture.h"

#include "StatusReader/FactoryStatusReaderManager.h"
#include "StatusReader/StatusReaderManager.h"

#include "platform/Event.h"

#include <thread>

using quillon::ComRequest;
using quillon::PrinterStatus;
using quillontest::ElapsedMs;

namespace {

class QuillonStatusReader : public quillontest::PrinterLinkFixture {
protected:
    void SetUp() override {
        PrinterLinkFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        reader_ = quillon::FactoryStatusReaderManager::Build(&logger_, &params_);
        ASSERT_NE(reader_, nullptr);
        ASSERT_EQ(reader_->Initialize(instance_.get()), 1);
    }
    void TearDown() override { reader_.reset(); }

    std::unique_ptr<quillon::IStatusReaderManager> reader_;
};

TEST_F(QuillonStatusReader, InitializeOnceWithAPrinter) {
    auto other = quillon::FactoryStatusReaderManager::Build(nullptr, nullptr);
    ComRequest request;
    PrinterStatus out(nullptr);
    EXPECT_EQ(other->GetPrinterStatus(&request, &out, 0, 1, 1), 0); // not initialized: nothing is read
    EXPECT_EQ(other->SetPrinterStatus(out), 0);
    EXPECT_EQ(other->Initialize(nullptr), 0);
    EXPECT_EQ(reader_->Initialize(instance_.get()), 0);
    EXPECT_TRUE(logger_.Contains("[StatusReaderManager] [Initializing] [pass]"));
}

// The first call reads even without force; within "SRMMTVP" a call without force gets the cache, a forced
// one waits out the rest of the spacing and reads.
TEST_F(QuillonStatusReader, CachedAndForcedReadsKeepTheirSpacing) {
    SetTuning(400, 5, 1);
    ASSERT_TRUE(control_.SetSession(12));
    ComRequest request;
    PrinterStatus first(nullptr);
    // The spacing runs from the moment the status was taken, inside the call: measure from before it.
    const auto firstAt = std::chrono::steady_clock::now();
    ASSERT_NE(reader_->GetPrinterStatus(&request, &first, 0, 0, 1), 0);
    EXPECT_EQ(first.valid, 1u);
    EXPECT_EQ(first.session, 12);
    EXPECT_EQ(CountJournal("status"), 1u);

    ASSERT_TRUE(control_.SetSession(13));
    PrinterStatus cached(nullptr);
    EXPECT_EQ(reader_->GetPrinterStatus(&request, &cached, 0, 0, 1), 0);
    EXPECT_EQ(cached.session, 12);
    EXPECT_EQ(cached.readTime, first.readTime);
    EXPECT_EQ(cached.valid, 1u);
    EXPECT_EQ(CountJournal("status"), 1u);
    EXPECT_TRUE(logger_.Contains("[keep old status]"));

    PrinterStatus forced(nullptr);
    ASSERT_NE(reader_->GetPrinterStatus(&request, &forced, 0, 1, 1), 0);
    EXPECT_GE(ElapsedMs(firstAt), 380); // waited for the rest of the 400 ms
    EXPECT_EQ(forced.session, 13);
    EXPECT_GT(forced.readTime, first.readTime);
    EXPECT_TRUE(logger_.Contains("[must read status] [forced] [wait:"));
    EXPECT_EQ(CountJournal("status"), 2u);
}

TEST_F(QuillonStatusReader, AHandedOverStatusReplacesTheCacheEvenWhenInvalid) {
    SetTuning(5000, 5, 1);
    ComRequest request;
    PrinterStatus out(nullptr);
    ASSERT_NE(reader_->GetPrinterStatus(&request, &out, 0, 0, 1), 0);
    PrinterStatus handed(nullptr);
    handed.StampNow();
    handed.session = 44;
    handed.valid = 0;
    EXPECT_EQ(reader_->SetPrinterStatus(handed), 0);
    EXPECT_EQ(reader_->GetPrinterStatus(&request, &out, 0, 0, 1), 0);
    EXPECT_EQ(out.valid, 0u);
    EXPECT_EQ(out.session, 44);
    EXPECT_TRUE(logger_.Contains("[READSTATUS] [SET] [invalid]"));
}

// How a failed reading ends, for a printer whose status connections close without a word (a broken link: the
// records come out without the no-status flag).
TEST_F(QuillonStatusReader, RetryWindowsOfABrokenLink) {
    struct Case {
        const char* name;
        int32_t retry;
        int32_t fr1;
        int32_t fr2;
        const char* lastLine;
        const char* noLine;
        int64_t minMs;
        int64_t maxMs;
    };
    const Case cases[] = {
        {"no retry", 0, 5, 1, "[retry0] [fail1]", "[retry1]", 0, 300},
        // Any attempt lasts longer than FR1 = 0 s: no retry.
        {"long attempt", 1, 0, 1, "[retry0] [fail3]", "[retry1]", 0, 300},
        // Retries every 50 ms until 1 s has passed since the first failure.
        {"window", 1, 5, 1, "] [fail4]", "[retry30]", 950, 1400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        quillontest::CapturingLogger logger;
        quillon::StatusReaderManager reader(&logger, &params_);
        ASSERT_EQ(reader.Initialize(instance_.get()), 1);
        SetTuning(50, c.fr1, c.fr2);
        ComRequest request;
        PrinterStatus out(nullptr);
        ASSERT_TRUE(control_.Drop(0));
        ASSERT_NE(reader.GetPrinterStatus(&request, &out, 0, 0, 1), 0);
        ASSERT_TRUE(control_.Drop(-1));
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(reader.GetPrinterStatus(&request, &out, 0, 1, c.retry), 0);
        const int64_t elapsed = ElapsedMs(start);
        EXPECT_GE(elapsed, c.minMs);
        EXPECT_LE(elapsed, c.maxMs);
        EXPECT_EQ(out.valid, 0u);
        EXPECT_EQ(out.noStatus, 0u);
        EXPECT_TRUE(logger.Contains("[normal timing]")) << quillontest::Dump(logger);
        EXPECT_TRUE(logger.Contains(c.lastLine)) << quillontest::Dump(logger);
        EXPECT_FALSE(logger.Contains(c.noLine));
    }
}

// After a reading that came back without a status, the no-status timing applies and at most two retries
// are made.
TEST_F(QuillonStatusReader, NoStatusTimingMakesAtMostTwoRetries) {
    SetTuning(50, 5, 1, 24, 32);
    ASSERT_TRUE(control_.Delay(3000));
    ComRequest request;
    PrinterStatus out(nullptr);
    EXPECT_EQ(reader_->GetPrinterStatus(&request, &out, 0, 1, 0), 0);
    EXPECT_EQ(out.noStatus, 1u);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(reader_->GetPrinterStatus(&request, &out, 0, 1, 1), 0);
    EXPECT_LE(ElapsedMs(start), 3 * 1100 + 200);
    EXPECT_TRUE(logger_.Contains("[nostatus timing]"));
    EXPECT_TRUE(logger_.Contains("[retry2] [nostatus]"));
    EXPECT_TRUE(logger_.Contains("[retry2] [fail0]"));
    EXPECT_FALSE(logger_.Contains("[retry3]"));
}

TEST_F(QuillonStatusReader, AStopEventEndsTheRetriesAtOnce) {
    SetTuning(50, 30, 30); // without the stop event this would retry for 30 s
    std::unique_ptr<platform::Event> stop = platform::Event::CreateUnnamed(true, false);
    platform::Waitable* events[] = {stop.get()};
    ComRequest request;
    request.stopEvents = events;
    request.stopEventCount = 1;
    PrinterStatus out(nullptr);
    ASSERT_NE(reader_->GetPrinterStatus(&request, &out, 0, 0, 1), 0);
    ASSERT_TRUE(control_.Drop(-1));

    std::thread stopper([&] {
        quillontest::WaitUntil([&] { return logger_.Contains("[retry3]"); }, 10000);
        stop->Set();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(reader_->GetPrinterStatus(&request, &out, 0, 1, 1), 0);
    const int64_t elapsed = ElapsedMs(start);
    stopper.join();
    EXPECT_LT(elapsed, 1000);
    EXPECT_TRUE(logger_.Contains("[fail2 {1} d]")) << quillontest::Dump(logger_);
    EXPECT_TRUE(logger_.Contains("[fail2 {1} e]"));
    EXPECT_TRUE(logger_.Contains("[fail2 {1} f]"));
    EXPECT_FALSE(logger_.Contains("[retry6]"));
    EXPECT_EQ(out.valid, 0u);
}

// A reading blocked on a printer that answers late ends as soon as the stop event is set.
TEST_F(QuillonStatusReader, AStopEventEndsABlockedReadingAtOnce) {
    SetTuning(50, 30, 30);
    std::unique_ptr<platform::Event> stop = platform::Event::CreateUnnamed(true, false);
    platform::Waitable* events[] = {stop.get()};
    ComRequest request;
    request.stopEvents = events;
    request.stopEventCount = 1;
    ASSERT_TRUE(control_.Delay(3000));
    std::thread stopper([&] {
        // The reading is about to wait (or waits) for the late answer.
        quillontest::WaitUntil([&] { return logger_.Contains("[must read status] [time:"); }, 5000);
        stop->Set();
    });
    PrinterStatus out(nullptr);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(reader_->GetPrinterStatus(&request, &out, 0, 1, 1), 0);
    const int64_t elapsed = ElapsedMs(start);
    stopper.join();
    EXPECT_LT(elapsed, 900); // a reading alone would wait 1000 ms, the retries 30 s
    EXPECT_TRUE(logger_.Contains("[fail2 {1} d]")) << quillontest::Dump(logger_);
}

// Callers on several threads are served one after the other; handing over statuses meanwhile never blocks.
TEST_F(QuillonStatusReader, ConcurrentCallersShareTheReadings) {
    SetTuning(30, 5, 1);
    std::vector<std::thread> threads;
    std::atomic<int> valid{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            ComRequest request;
            for (int i = 0; i < 10; ++i) {
                PrinterStatus out(nullptr);
                if (t == 3) {
                    out.StampNow();
                    out.valid = 1;
                    out.session = 0;
                    reader_->SetPrinterStatus(out);
                } else {
                    reader_->GetPrinterStatus(&request, &out, 0, i % 2, 1);
                    if (out.valid != 0) {
                        ++valid;
                    }
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(valid.load(), 30);
}

} // namespace
