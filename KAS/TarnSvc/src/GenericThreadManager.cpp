/*
 * Runs run() on one worker thread and tracks it in an atomic state: idle, running, stop requested,
 * then idle again. Stopping is cooperative: the event is set and run() has to return by itself.
 * Only a successful join leads back to idle, so even a worker that has finished must be joined
 * before StartThread works again.
 */
#include "../Include/GenericThreadManager.h"

#include "../Include/PrintLog.h"

#include "platform/WinError.h"

namespace Tarn {

GenericThreadManager::GenericThreadManager()
    : stopEvent_(platform::Event::CreateUnnamed(false, false)), thread_("TarnWorker") {}

GenericThreadManager::~GenericThreadManager() {
    EndThread();
}

void GenericThreadManager::SetShutdownTimeout(unsigned milliseconds) {
    shutdownTimeout_ = milliseconds;
}

bool GenericThreadManager::StartThread(int priority) {
    (void)priority;
    if (state_.load() != kStateIdle) {
        return false;
    }
    // Clears a stop signal left from an earlier run, which the new worker would otherwise find
    // already set.
    stopEvent_->Reset();
    if (!thread_.Start([this] { run(); })) {
        return false;
    }
    state_.store(kStateRunning);
    return true;
}

void GenericThreadManager::StopThread() {
    int expected = kStateRunning;
    // Only a running worker moves to stop requested, so a call while idle or a repeated call does
    // nothing. It doesn't wait for the thread.
    if (state_.compare_exchange_strong(expected, kStateStopRequested)) {
        stopEvent_->Set();
    }
}

bool GenericThreadManager::TerminateThread(unsigned milliseconds) {
    if (state_.load() == kStateIdle) {
        return true;
    }
    state_.store(kStateStopRequested);
    stopEvent_->Set();
    // Zero means wait without limit. After a timeout the state stays at stop requested, so a later
    // call can join again.
    if (milliseconds == 0) {
        thread_.Join();
    } else if (!thread_.TryJoin(milliseconds)) {
        return false;
    }
    state_.store(kStateIdle);
    return true;
}

void GenericThreadManager::EndThread() {
    if (state_.load() == kStateIdle) {
        return;
    }
    if (!TerminateThread(shutdownTimeout_)) {
        PrintLog(kLogWarning,
                 u"[ThreadID: %d] [GenericThreadManager] [Terminate] [thread still running after %u ms, waiting]",
                 CurrentThreadId(), shutdownTimeout_);
        // Blocks until run() returns, so the thread has ended before the members it uses are
        // destroyed.
        TerminateThread(0);
    }
}

} // namespace Tarn
