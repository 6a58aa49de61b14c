#pragma once
// The base of every class that owns one worker thread. The owner starts the worker and stops it
// cooperatively: a stop raises the request (under mutex_, a standard mutex so that the thread checker sees it) and sets
// the stop event, which ends every wait of the worker body that includes it (pipe opens, reads, writes and retry
// delays), so the body returns promptly. TerminateThread and the destructor wait for the worker without a deadline: a
// running thread is never destroyed. Start, stop and destruction are called from the owner's thread.
#include "IThreadManager.h"

#include <QThread>

#include <memory>
#include <mutex>

namespace platform {
class Event;
}

namespace quillonUI1 {

class ILogger;

class GenericThreadManager : public IThreadManager, public QThread {
public:
    // logger may be null.
    explicit GenericThreadManager(ILogger* logger);
    // Stops and waits for a worker that still runs (whatever the state says).
    ~GenericThreadManager() override;

    // From idle: starts the worker at low priority; false in any other state.
    bool StartThread() override;
    // From running: raises the request and the stop event; does not wait.
    void StopThread() override;
    // From running or stop requested: raises the request and the stop event, waits for the worker to end,
    // and returns to idle with the request and the event cleared.
    void TerminateThread() override;

    // 0 idle, 1 running, 2 stop requested.
    int State() const;
    Qt::HANDLE WorkerThreadId() const { return threadId_; }

protected:
    // The worker body; returns when StopRequested() or the stop event tells it to.
    virtual void ThreadProcessing() = 0;

    // The stop request, read under the mutex.
    bool StopRequested();
    // Set while a stop is asked for; a wait of the worker includes it so that a stop ends the wait.
    platform::Event* StopEvent() const { return stopEvent_.get(); }
    // Waits up to timeoutMs or until a stop is asked for; true when a stop is asked for.
    bool WaitForStop(unsigned timeoutMs);

    ILogger* logger_;
    mutable std::mutex mutex_;
    bool stopRequested_ = false;

private:
    void run() override;
    void RaiseStopNoLock();

    int state_ = 0;
    Qt::HANDLE threadId_ = nullptr;
    std::unique_ptr<platform::Event> stopEvent_;
};

} // namespace quillonUI1
