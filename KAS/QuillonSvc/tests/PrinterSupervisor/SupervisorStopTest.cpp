// A supervised emulated printer with every manager of its supervisor running, the notification side of the
// service in process: destroying the supervisor stays within the stop bound whatever state the printer is
// in, also when the notification side is gone.
#include "../BidiCom/PrinterLinkFixture.h"

#include "GloNot/FactoryGloNotSupervisor.h"
#include "ExtCom/FactoryComFlowSupervisor.h"
#include "PrinterSupervisor/FactoryPrinterSupervisor.h"

#include <functional>
#include <thread>
#include <unistd.h>

using quillontest::ElapsedMs;
using quillontest::WaitUntil;

namespace {

// The bound within which the connection manager expects a printer's destruction.
constexpr int64_t kStopBoundMs = 15000;

class QuillonSupervisorStop : public quillontest::PrinterLinkFixture {
protected:
    void SetUp() override {
        PrinterLinkFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        quillon::AppParam param;
        param.AppUniqueID = u"QSS" + utility::ToWideString(std::to_string(getpid()));
        param.SRMMTVP = 20;
        param.SRMMTVFR1 = 0;
        param.SRMMTVFR1NS = 0;
        param.SMTVP = 50;
        params_.Set(param);
        for (const char* command : {"Ppcid;PC1;6", "Ppcid;0", "Psmgr;2", "Psmgr;0"}) {
            ASSERT_TRUE(control_.SetReply(command, "OK"));
        }
    }
    void StartNotificationSide() {
        global_ = quillon::FactoryGloNotSupervisor::Build(&params_, &quillon::FactoryComFlowSupervisor::Build);
        ASSERT_TRUE(global_ && global_->Initialize());
    }
    // Builds and starts the supervisor, brings the printer into the state, destroys the supervisor; the
    // time the destruction took.
    int64_t StopIn(const std::function<void()>& reachState) {
        log_ = std::make_unique<quillontest::CapturingLogger>();
        auto supervisor = quillon::FactoryPrinterSupervisor::Build(log_.get(), &params_);
        EXPECT_TRUE(supervisor && supervisor->Initialize(instance_.get()));
        reachState();
        const auto start = std::chrono::steady_clock::now();
        supervisor.reset();
        return ElapsedMs(start);
    }
    bool Logged(const std::string& text, int64_t timeoutMs = 8000) {
        return WaitUntil([&] { return log_->Contains(text); }, timeoutMs);
    }

    std::unique_ptr<quillon::IGloNotSupervisor> global_;
    // The supervisor's log of the current state (a fresh one per supervisor).
    std::unique_ptr<quillontest::CapturingLogger> log_;
};

TEST_F(QuillonSupervisorStop, DestructionStaysWithinTheBoundInEveryState) {
    StartNotificationSide();
    const struct {
        const char* state;
        std::function<void()> reach;
        std::function<void()> undo;
    } kStates[] = {
        {"online, taken over", [&] { EXPECT_TRUE(Logged("[PrinterInit] [pass]")); }, [] {}},
        {"switched off",
         [&] {
             EXPECT_TRUE(Logged("[PrinterInit] [pass]"));
             ASSERT_TRUE(control_.SetPower(false));
             EXPECT_TRUE(Logged("[StatusChange] [to OFFLINE]"));
         },
         [&] { ASSERT_TRUE(control_.SetPower(true)); }},
        {"silent: no answer at all",
         [&] {
             EXPECT_TRUE(Logged("[PrinterInit] [pass]"));
             ASSERT_TRUE(control_.Drop(-1));
             std::this_thread::sleep_for(std::chrono::milliseconds(1500));
         },
         [&] { ASSERT_TRUE(control_.Drop(0)); }},
        {"slow answers while releasing",
         [&] {
             EXPECT_TRUE(Logged("[PrinterInit] [pass]"));
             ASSERT_TRUE(control_.Delay(4000));
         },
         [&] { ASSERT_TRUE(control_.Delay(0)); }},
        {"held by another computer (10 s pause)",
         [&] {
             ASSERT_TRUE(control_.SetFlag("taken_by_other_host", true));
             EXPECT_TRUE(Logged("(first try)"));
         },
         [&] { ASSERT_TRUE(control_.SetFlag("taken_by_other_host", false)); }},
    };
    for (const auto& s : kStates) {
        SCOPED_TRACE(s.state);
        const int64_t elapsed = StopIn(s.reach);
        EXPECT_LT(elapsed, kStopBoundMs) << quillontest::Dump(*log_);
        std::printf("[ stop     ] %s: %lld ms\n", s.state, static_cast<long long>(elapsed));
        s.undo();
    }
}

// The notification side stopped while the printer is supervised: neither the start record nor the end
// record can be delivered, and the destruction still ends within the bound.
TEST_F(QuillonSupervisorStop, DestructionIsBoundedWithoutTheNotificationSide) {
    StartNotificationSide();
    const int64_t withSide = StopIn([&] {
        EXPECT_TRUE(Logged("[PrinterInit] [pass]"));
        global_.reset();
    });
    EXPECT_LT(withSide, kStopBoundMs);
    const int64_t neverThere = StopIn([] { std::this_thread::sleep_for(std::chrono::milliseconds(500)); });
    EXPECT_LT(neverThere, kStopBoundMs);
    std::printf("[ stop     ] side gone: %lld ms, never there: %lld ms\n", static_cast<long long>(withSide),
                static_cast<long long>(neverThere));
}

} // namespace
