#pragma once
// The worker-thread base of the pipe clients and listeners of the host and the behaviour plug-in. Run is the
// body of the thread; the manual-reset stop event is handed to every blocking call in it, so that a stop
// request ends it at once.
//
// State word: 0 idle, 1 running (StartThread), 2 stop requested (StopThread). When Run returns by itself the
// word stays 1 and StartThread refuses until TerminateThread has collected the thread (back to 0). If the
// thread outlives TerminateThread's wait it is kept, not abandoned: StartThread keeps refusing and the
// destructors wait for it without limit (JoinThread), so it never touches freed memory.
//
// StartThread resets the stop event (no thread of the object is alive then), so the pipe clients can be
// started again after a stop and a new thread never inherits an old stop request.
//
// The owner's thread makes every call; the worker only waits on the stop event. A derived class calls
// JoinThread in its own destructor, since Run reaches its members.
#include "IThreadManager.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace platform {
class Event;
class Thread;
class Waitable;
} // namespace platform

namespace quillonUI1 {
class ILogger;
}

class ReusedThread;

class GenericThreadManager : public IThreadManager {
public:
    static constexpr int kStateNotStarted = 0;
    static constexpr int kStateRunning = 1;
    static constexpr int kStateStopRequested = 2;

    // logger may be null (then nothing is logged). Creates the stop event, not signalled. reuseThreads: the
    // thread is taken from the process's parked threads (ReusedThread), for objects of the host program that
    // start one a request; a plug-in's objects make their own.
    explicit GenericThreadManager(quillonUI1::ILogger* logger, bool reuseThreads = false);
    // Collects a running thread (TerminateThread(15000), then without limit when it is still there).
    ~GenericThreadManager() override;
    GenericThreadManager(const GenericThreadManager&) = delete;
    GenericThreadManager& operator=(const GenericThreadManager&) = delete;

    int StartThread(int priority) override;
    void StopThread() override;
    void TerminateThread(int milliseconds) override;

    // The body of the worker thread. Exceptions are caught at the thread's entry and logged.
    virtual void Run() = 0;

    int GetState() const { return state_.load(); }
    // The stop event, for the worker's blocking calls; lives as long as the object.
    platform::Waitable* GetStopEvent() const;
    // The object's thread number (the "handle" of its log lines) and the system id of its last thread.
    uint32_t GetThreadHandle() const { return handle_; }
    uint32_t GetThreadId() const { return threadId_.load(); }

protected:
    // Waits without limit for a thread that is still alive (after signalling the stop event), then goes to 0.
    void JoinThread();

    quillonUI1::ILogger* GetLogger() const { return logger_; }

private:
    void Entry(int priority);
    bool HasThread() const { return thread_ != nullptr || reused_ != nullptr; }
    bool ThreadTryJoin(uint32_t timeoutMs);

    std::atomic<int> state_{kStateNotStarted};
    bool reuseThreads_;
    std::unique_ptr<platform::Thread> thread_;
    std::unique_ptr<ReusedThread> reused_;
    uint32_t handle_;
    std::atomic<uint32_t> threadId_{0};
    quillonUI1::ILogger* logger_;
    std::unique_ptr<platform::Event> stopEvent_;
};
