/*
 * Runs a derived class's ThreadProcessing on one owned worker thread and stops it through an
 * event. StartThread hands ThreadRoutine to the thread; the stopping methods set the event, and
 * TerminateThread and JoinThread also wait for the end. Only the owner's calls change state_, so a
 * worker whose body has returned still counts as running until one of those two waits succeeds.
 */
#include "Thread/GenericThreadManager.h"

#include "Logger/LogLevel.h"
#include "Thread/ThreadPriority.h"
#include "platform/Event.h"
#include "platform/Thread.h"
#include "platform/WinError.h"

#include <exception>
#include <sys/syscall.h>
#include <unistd.h>

namespace quillon {

GenericThreadManager::GenericThreadManager(ILogger* logger)
    : logger_(logger), stopEvent_(platform::Event::CreateUnnamed(true, false)) {}

GenericThreadManager::~GenericThreadManager() {
    // StartThread refuses to work without the event, so no thread can exist here.
    if (!stopEvent_) {
        if (logger_ != nullptr) {
            logger_->Log(u"[%s] [GenericThreadManager] [Destructing] [invalid handle] {%s}", kLevelError,
                         u"quillon::GenericThreadManager::~GenericThreadManager");
        }
        return;
    }
    if (thread_ && state_.load() != kStateIdle) {
        TerminateThread(kDestructorTimeoutMs);
        if (state_.load() != kStateIdle) {
            if (logger_ != nullptr) {
                logger_->Log(u"[%s] [GenericThreadManager] [Destructing] [waiting for the thread to end] {%s}",
                             kLevelWarning, u"quillon::GenericThreadManager::~GenericThreadManager");
            }
            // The worker's lambda captured this, so the members must outlive it, however long the
            // wait.
            JoinThread();
        }
    }
}

int GenericThreadManager::StartThread(int priority) {
    if (!stopEvent_ || state_.load() != kStateIdle) {
        return 0;
    }
    if (!thread_) {
        thread_ = std::make_unique<platform::Thread>("QuillonWorker");
    }
    if (!thread_->Start([this, priority] { ThreadRoutine(priority); })) {
        return 0;
    }
    // Set only after Start succeeds, so a failed start leaves the manager idle and StartThread can
    // be tried again.
    state_.store(kStateRunning);
    return 1;
}

void GenericThreadManager::StopThread() {
    // Running implies a stop event, since StartThread checked it. A second call finds state 2 and
    // does nothing.
    if (state_.load() == kStateRunning) {
        state_.store(kStateStopRequested);
        stopEvent_->Set();
    }
}

void GenericThreadManager::TerminateThread(int timeoutMs) {
    if (!thread_ || state_.load() == kStateIdle) {
        return;
    }
    stopEvent_->Set();
    // The sign is tested before the cast, which would turn -5 into a wait of 4294967291 ms.
    const uint32_t wait = timeoutMs < 0 ? platform::kInfinite : static_cast<uint32_t>(timeoutMs);
    if (thread_->TryJoin(wait)) {
        state_.store(kStateIdle);
        return;
    }
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [GenericThreadManager] [Terminate Thread] [thread timeout elapsed] {%s}", kLevelWarning,
                     u"quillon::GenericThreadManager::TerminateThread");
    }
    // The thread still runs: it stays ours, stopping, until it is joined.
    state_.store(kStateStopRequested);
}

void GenericThreadManager::JoinThread() {
    if (!thread_) {
        return;
    }
    if (stopEvent_) {
        stopEvent_->Set();
    }
    thread_->Join();
    state_.store(kStateIdle);
}

platform::Waitable* GenericThreadManager::GetStopEvent() const {
    return stopEvent_.get();
}

bool GenericThreadManager::IsStopRequested() const {
    return stopEvent_ && stopEvent_->IsSignalled();
}

platform::Waitable* GenericThreadManager::GetThreadExitEvent() const {
    return thread_ ? thread_->ExitEvent() : nullptr;
}

void GenericThreadManager::ThreadRoutine(int priority) {
    // Taken on the worker because gettid identifies its caller; just after StartThread returns,
    // GetThreadId may still give 0 or the previous thread's id.
    threadId_.store(static_cast<uint32_t>(::syscall(SYS_gettid)));
    // The result is ignored: when the priority is refused, the body still runs.
    ApplyThreadPriority(priority);
    try {
        ThreadProcessing();
    } catch (const std::exception& e) {
        if (logger_ != nullptr) {
            logger_->Log(u"[%s] [GenericThreadManager] [ThreadProcessing] [exception: %S] {%s}", kLevelError, e.what(),
                         u"quillon::GenericThreadManager::ThreadRoutine");
        }
    } catch (...) {
        if (logger_ != nullptr) {
            logger_->Log(u"[%s] [GenericThreadManager] [ThreadProcessing] [exception] {%s}", kLevelError,
                         u"quillon::GenericThreadManager::ThreadRoutine");
        }
    }
}

} // namespace quillon
