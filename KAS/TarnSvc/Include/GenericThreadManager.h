#pragma once
// The thread base of the framework service: one worker thread running the derived class's run(), a stop event
// (automatic reset: a successful wait consumes the signal) and a small state machine.
//
// States: idle (0) -> StartThread -> running (1) -> StopThread -> stop requested (2). TerminateThread signals
// the stop event and joins the worker; when the worker ends in time the state is idle again. A worker that did
// not end within the time-out stays "stop requested" until a later TerminateThread (or destruction) has joined
// it: it can neither be started again nor freed while it runs.
//
// Owners call StartThread, StopThread, TerminateThread and destroy the object from one thread (the owner's);
// the worker only waits on the stop event. A derived class whose run() uses its own members must end the
// worker in its own destructor (EndThread) before those members go.
#include "IThreadManager.h"

#include "platform/Event.h"
#include "platform/Thread.h"

#include <Poco/Runnable.h>

#include <atomic>
#include <memory>

namespace Tarn {

class GenericThreadManager : public IThreadManager, public Poco::Runnable {
public:
    static constexpr int kStateIdle = 0;
    static constexpr int kStateRunning = 1;
    static constexpr int kStateStopRequested = 2;

    GenericThreadManager();
    // Ends a worker still running: TerminateThread with the shutdown time-out, then, when that did not
    // suffice, waits without limit (logged), so nothing is freed under the worker.
    ~GenericThreadManager() override;
    GenericThreadManager(const GenericThreadManager&) = delete;
    GenericThreadManager& operator=(const GenericThreadManager&) = delete;

    void SetShutdownTimeout(unsigned milliseconds) override;
    // Resets the stop event and starts run() on a new thread. The priority is accepted for its callers; workers
    // run at the normal priority. False unless idle (or when the thread cannot be created).
    bool StartThread(int priority) override;
    void StopThread() override;
    bool TerminateThread(unsigned milliseconds) override;

    int GetState() const { return state_.load(); }

protected:
    // The stop event, for the worker's waits (alone or with other handles). Lives as long as the object.
    platform::Event* StopEvent() const { return stopEvent_.get(); }
    // TerminateThread with the shutdown time-out, then a wait without limit if needed; for destructors.
    void EndThread();

private:
    std::atomic<int> state_{kStateIdle};
    unsigned shutdownTimeout_ = 0;
    std::unique_ptr<platform::Event> stopEvent_;
    platform::Thread thread_;
};

} // namespace Tarn
