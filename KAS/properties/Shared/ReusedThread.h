#pragma once
// A worker thread taken from the process's pool of parked threads: a thread whose function has returned waits
// about a second for the next function to run before it ends. For the objects that start a thread a request
// (the host's services-pipe instances and their supervisors): making and ending a system thread for each costs
// more than the request itself. Only code that stays loaded for the whole life of the process may use it (a
// parked thread goes on running the pool's code).
//
// Start, Join and TryJoin behave as those of platform::Thread, with "the thread" the run of one function: Join
// and TryJoin wait until the function has returned, not for the system thread to end. Join from the function
// itself is refused (it would wait for ever).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class ReusedThread {
public:
    explicit ReusedThread(std::string name = "");
    // Waits for a function still running (Join).
    ~ReusedThread();
    ReusedThread(const ReusedThread&) = delete;
    ReusedThread& operator=(const ReusedThread&) = delete;

    // Runs work on a parked thread, or on a new one when none is parked. False when a function of this object
    // is still running or no thread can be made. An exception leaving work is caught and ends the run.
    bool Start(std::function<void()> work);
    // Waits until the function has returned; at once when none runs, or when called from the function itself.
    void Join();
    // Waits up to timeoutMs (platform::kInfinite for no limit) for the function to return; true when it has
    // (or none runs).
    bool TryJoin(uint32_t timeoutMs);

    // Ends every parked thread and waits until each has ended (a thread running a function is left to it):
    // the process then has no thread of the pool but the busy ones.
    static void EndParked();

    struct Run;

private:
    std::string name_;
    std::shared_ptr<Run> run_; // the current or last run; shared with the thread that executes it
};
