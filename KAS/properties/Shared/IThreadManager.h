#pragma once
// A worker-thread wrapper: start one thread, ask it to stop, collect it within a time.
class IThreadManager {
public:
    // Nonzero when a new worker thread runs (priority in the designed platform's scale, -1 below normal).
    virtual int StartThread(int priority) = 0;
    // Asks a running thread to stop (signals the stop event); does not wait.
    virtual void StopThread() = 0;
    // Signals the stop event and waits up to milliseconds for the thread to end, then forgets it.
    virtual void TerminateThread(int milliseconds) = 0;
    virtual ~IThreadManager() = default;
};
