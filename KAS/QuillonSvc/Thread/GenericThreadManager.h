#pragma once
// The base of every long-running activity of the centre service: one worker thread that runs the derived
// class's ThreadProcessing, a manual-reset stop event that it watches, and a bounded stop.
//
// States: idle (0) --StartThread--> running (1) --StopThread--> stop requested (2); running or stop
// requested --TerminateThread, thread ended--> idle. A thread that does not end within TerminateThread's
// time-out stays in state 2 ("stopping") and stays owned: nothing the thread uses is freed until it has been
// joined. The stop event is never reset: once set it stays set for the life of the manager, so a thread
// started again after a stop finds it set at once.
//
// Contract for derived classes: ThreadProcessing tests or waits on GetStopEvent() and returns soon after it
// is set. A derived class whose ThreadProcessing uses members of its own must stop the thread in its own
// destructor (TerminateThread, then JoinThread when the thread is still stopping), because those members are
// gone by the time this base's destructor runs.
//
// Threads: StartThread, StopThread, TerminateThread, JoinThread and the destructor are called by the owner's
// thread (one at a time); the worker reads only the stop event.
#include "Logger/ILogger.h"
#include "Thread/IThreadManager.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace platform {
class Event;
class Thread;
class Waitable;
} // namespace platform

namespace quillon {

class GenericThreadManager : public IThreadManager {
public:
    static constexpr int kStateIdle = 0;
    static constexpr int kStateRunning = 1;
    static constexpr int kStateStopRequested = 2;
    // What the destructor waits for a thread still running before it waits without limit.
    static constexpr int kDestructorTimeoutMs = 15000;

    // logger may be null. Creates the stop event, not signalled.
    explicit GenericThreadManager(ILogger* logger);
    // Stops a thread still there (TerminateThread(15000)), then, when it is still stopping, waits for it
    // without limit (logged) so that it never outlives its manager.
    ~GenericThreadManager() override;
    GenericThreadManager(const GenericThreadManager&) = delete;
    GenericThreadManager& operator=(const GenericThreadManager&) = delete;

    int StartThread(int priority) override;
    void StopThread() override;
    void TerminateThread(int timeoutMs) override;

    // The thread's body, run once per StartThread. Exceptions are caught at the thread's entry and logged.
    virtual void ThreadProcessing() = 0;

    // 0 idle, 1 running, 2 stop requested or stopping.
    int GetThreadState() const { return state_.load(); }
    // The system's identifier of the current (or last) worker thread; 0 before the first start.
    uint32_t GetThreadId() const { return threadId_.load(); }
    // The stop event (null when it could not be created). Lives as long as the manager.
    platform::Waitable* GetStopEvent() const;
    // True once the stop event is set.
    bool IsStopRequested() const;
    // Signalled when the worker thread has ended (for owners that wait on several threads at once); null when
    // no thread was started.
    platform::Waitable* GetThreadExitEvent() const;

protected:
    // Waits without limit for a thread that is still there, then makes the manager idle. For the destructors
    // of derived classes (see above).
    void JoinThread();

    ILogger* GetLogger() const { return logger_; }

private:
    void ThreadRoutine(int priority);

    std::atomic<int> state_{kStateIdle};
    std::unique_ptr<platform::Thread> thread_;
    std::atomic<uint32_t> threadId_{0};
    ILogger* logger_;
    std::unique_ptr<platform::Event> stopEvent_;
};

} // namespace quillon
