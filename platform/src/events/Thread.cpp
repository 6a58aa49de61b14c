#include "platform/Thread.h"

#include "platform/DebugOutput.h"
#include "platform/Event.h"
#include "platform/WinError.h"

#include <exception>
#include <pthread.h>
#include <utility>

namespace platform {

namespace {

// Logs how a thread function ended by an exception. Forming the line may fail in turn (a thread ended by
// std::bad_alloc may find no memory either): the line is then lost, the thread still ends normally.
void ReportEnd(const std::string& name, const char* how, const char* what) noexcept {
    OutputDebugParts("thread \"", name, "\": ended by ", how, what);
}

} // namespace

Thread::Thread(std::string name) : name_(std::move(name)), exitEvent_(Event::CreateUnnamed(true, true)) {}

Thread::~Thread() {
    Join();
    std::lock_guard<std::mutex> lock(mutex_);
    if (thread_.joinable()) {
        // Destroyed by its own thread: nobody is left to join it, and a joinable std::thread would abort.
        OutputDebugLine("thread \"" + name_ + "\": destroyed by itself; left to end on its own");
        thread_.detach();
    }
}

bool Thread::Start(std::function<void()> work) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (thread_.joinable()) {
        OutputDebugLine("thread \"" + name_ + "\": started again before it was joined");
        return false;
    }
    exitEvent_->Reset();
    try {
        thread_ = std::thread([this, work = std::move(work)]() { Run(work); });
    } catch (const std::exception& e) {
        exitEvent_->Set();
        OutputDebugParts("thread \"", name_, "\": cannot start: ", e.what());
        return false;
    }
    return true;
}

void Thread::Run(const std::function<void()>& work) {
    if (!name_.empty()) {
        pthread_setname_np(pthread_self(), name_.substr(0, 15).c_str());
    }
    try {
        work();
    } catch (const std::exception& e) {
        ReportEnd(name_, "an exception: ", e.what());
    } catch (...) {
        ReportEnd(name_, "an unknown exception", "");
    }
    exitEvent_->Set();
}

void Thread::Join() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!thread_.joinable()) {
        return;
    }
    if (thread_.get_id() == std::this_thread::get_id()) {
        OutputDebugLine("thread \"" + name_ + "\": cannot join itself");
        return;
    }
    thread_.join();
}

bool Thread::TryJoin(uint32_t timeoutMs) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!thread_.joinable()) {
            return true;
        }
    }
    if (WaitForOne(exitEvent_.get(), timeoutMs) != kWaitObject0) {
        return false;
    }
    // The function has returned; the thread is only leaving, so the join is immediate.
    Join();
    return true;
}

bool Thread::IsRunning() const {
    return !exitEvent_->IsSignalled();
}

Waitable* Thread::ExitEvent() const {
    return exitEvent_.get();
}

} // namespace platform
