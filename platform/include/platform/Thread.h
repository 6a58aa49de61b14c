#pragma once
// A worker thread whose end can be waited on: its exit event is signalled when the thread function returns
// or throws, and stays signalled until the thread is started again. The exit event is a Waitable, so a
// thread's end can be waited for with a time-out, alone or among other handles (WaitForAny, up to 64).
//
// The owner stops the work (by its own stop event or flag) and joins the thread; the destructor joins a thread
// still running, so no thread outlives its owner and none is detached.
#include "platform/Waitable.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace platform {

class Event;

class Thread {
public:
    // name: shown by the system's tools (the first 15 bytes) and in the log line of an escaped exception.
    explicit Thread(std::string name = "");
    // Joins the thread when it was started and not joined yet: blocks until the function returns.
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Runs work on a new thread. False when the thread is already running (or was not joined since) or cannot
    // be created (logged). An exception leaving work is caught at the thread's entry and logged with
    // OutputDebugLine; the thread then ends as if work had returned.
    bool Start(std::function<void()> work);

    // Waits for the thread to end and reaps it. At once when it was never started or already joined. Must
    // not be called from the thread itself (that would wait forever; it is refused and logged).
    void Join();

    // Waits up to timeoutMs (kInfinite for no limit) for the thread to end; true (and reaped) when it has,
    // or when there is no thread to wait for.
    bool TryJoin(uint32_t timeoutMs);

    // True between Start and the end of the thread function.
    bool IsRunning() const;

    // The exit event: signalled once the thread function has returned. Lives as long as this object; wait on
    // it with WaitForOne/WaitForAny/PollWithHandles. Never null.
    Waitable* ExitEvent() const;

    const std::string& Name() const { return name_; }

private:
    void Run(const std::function<void()>& work);

    std::string name_;
    std::unique_ptr<Event> exitEvent_;
    std::mutex mutex_; // guards thread_ between Start and Join
    std::thread thread_;
};

} // namespace platform
