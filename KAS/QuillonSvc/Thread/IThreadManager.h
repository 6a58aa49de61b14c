#pragma once
// One worker thread owned by one object: started with a priority, asked to stop through its stop event, and
// stopped with a bounded wait.
namespace quillon {

class IThreadManager {
public:
    // Starts the worker thread at the given priority (ThreadPriority.h). 1 when a thread was started; 0 when
    // one is already there (running or not yet joined), the stop event is missing or the thread cannot start.
    virtual int StartThread(int priority) = 0;

    // Asks the thread to stop (sets its stop event) without waiting.
    virtual void StopThread() = 0;

    // Asks the thread to stop and waits up to timeoutMs (-1: without limit) for it to end. A thread that has
    // not ended by then is left "stopping" (still owned, joined later); never blocks longer than timeoutMs.
    virtual void TerminateThread(int timeoutMs) = 0;

    virtual ~IThreadManager() = default;
};

} // namespace quillon
