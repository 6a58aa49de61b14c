/*
 * Runs a derived class's ThreadProcessing on one worker thread and ends it on request. A stop sets
 * both a flag, for a body that polls, and an event, for a body that waits. The state follows the
 * owner's calls, not the worker: a body that returns by itself leaves it unchanged until
 * TerminateThread makes a new start possible.
 */
#include "GenericThreadManager.h"

#include "../properties/Include/ILogger.h"
#include "../properties/Include/LogLevel.h"
#include "platform/Event.h"
#include "platform/Waitable.h"
#include "platform/WinError.h"

#include <exception>

namespace quillonUI1 {

GenericThreadManager::GenericThreadManager(ILogger* logger)
    : QThread(nullptr), logger_(logger), stopEvent_(platform::Event::CreateUnnamed(true, false)) {}

GenericThreadManager::~GenericThreadManager() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        RaiseStopNoLock();
    }
    // Waits without the mutex, because the worker takes it in StopRequested and could otherwise
    // never finish. The derived part is already destroyed here, so a derived class whose body uses
    // its own members must call TerminateThread in its own destructor.
    wait();
}

bool GenericThreadManager::StartThread() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (state_ != 0 || stopEvent_ == nullptr) {
        return false;
    }
    state_ = 1;
    start(QThread::LowPriority);
    return true;
}

void GenericThreadManager::StopThread() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (state_ != 1) {
        return;
    }
    state_ = 2;
    RaiseStopNoLock();
}

void GenericThreadManager::TerminateThread() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (state_ == 0) {
            return;
        }
        RaiseStopNoLock();
    }
    // No deadline: the stop event ends every wait of the worker, and a thread object must not be destroyed
    // while its thread runs.
    wait();
    // The request is cleared only after the worker has ended; earlier, the body could miss it and
    // run on.
    std::lock_guard<std::mutex> lock(mutex_);
    state_ = 0;
    stopRequested_ = false;
    stopEvent_->Reset();
}

int GenericThreadManager::State() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return state_;
}

bool GenericThreadManager::StopRequested() {
    std::lock_guard<std::mutex> lock(mutex_);
    return stopRequested_;
}

bool GenericThreadManager::WaitForStop(unsigned timeoutMs) {
    return platform::WaitForOne(stopEvent_.get(), timeoutMs) == platform::kWaitObject0;
}

void GenericThreadManager::RaiseStopNoLock() {
    stopRequested_ = true;
    if (stopEvent_ != nullptr) {
        stopEvent_->Set();
    }
}

void GenericThreadManager::run() {
    threadId_ = QThread::currentThreadId();
    // An exception leaving run would end the whole process, so it is logged and only the worker
    // ends.
    try {
        ThreadProcessing();
    } catch (const std::exception& error) {
        if (logger_ != nullptr) {
            logger_->Log(u"[%s] [GenericThreadManager] [run] [fail] %S {%s}", kLevelError, error.what(),
                         u"quillonUI1::GenericThreadManager::run");
        }
    } catch (...) {
        if (logger_ != nullptr) {
            logger_->Log(u"[%s] [GenericThreadManager] [run] [fail] {%s}", kLevelError,
                         u"quillonUI1::GenericThreadManager::run");
        }
    }
}

} // namespace quillonUI1
