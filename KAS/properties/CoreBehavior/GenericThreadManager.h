#pragma once
// The worker-thread base of the behaviour plug-in's pipe clients: one thread that runs the derived class's
// Run, and a manual-reset stop event that Run passes to every blocking call so that a stop ends it at once.
//
// States: 0 not started --StartThread--> 1 running --StopThread--> 2 stop requested. A thread that ends by
// itself leaves the state at 1 until TerminateThread collects it (StartThread refuses meanwhile); from 1,
// TerminateThread goes back to 0. A thread that does not end within TerminateThread's time stays owned:
// the next StartThread refuses, and JoinThread (the destructors) waits for it without limit, so nothing it
// uses is freed under it.
//
// The stop event is cleared by StartThread, when no thread of this object is alive, so a client can be
// started again after a stop without taking the old stop request.
//
// Threads: the owner's thread calls StartThread, StopThread, TerminateThread and the destructor; the worker
// only waits on the stop event. Classes derived from this one must call JoinThread in their own destructor,
// since Run uses their members.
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

class GenericThreadManager : public IThreadManager {
public:
    static constexpr int kStateNotStarted = 0;
    static constexpr int kStateRunning = 1;
    static constexpr int kStateStopRequested = 2;

    // logger may be null (then nothing is logged). Creates the stop event, not signalled.
    explicit GenericThreadManager(quillonUI1::ILogger* logger);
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

    std::atomic<int> state_{kStateNotStarted};
    std::unique_ptr<platform::Thread> thread_;
    uint32_t handle_;
    std::atomic<uint32_t> threadId_{0};
    quillonUI1::ILogger* logger_;
    std::unique_ptr<platform::Event> stopEvent_;
};
