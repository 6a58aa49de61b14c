#pragma once
// One worker thread with a stop event, started, asked to stop and ended by its owner.

namespace Tarn {

class IThreadManager {
public:
    // The join time-out that destruction uses, in ms (0: wait without limit).
    virtual void SetShutdownTimeout(unsigned milliseconds) = 0;
    // Starts the worker; false unless idle.
    virtual bool StartThread(int priority) = 0;
    // Asks a running worker to stop (signals the stop event); does not wait.
    virtual void StopThread() = 0;
    // Signals the stop event and waits for the worker (0: without limit); false when it did not end in time.
    virtual bool TerminateThread(unsigned milliseconds) = 0;
    virtual ~IThreadManager() = default;
};

} // namespace Tarn
