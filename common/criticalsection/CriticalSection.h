#pragma once
// A lock that the thread holding it may enter again (each Enter is matched by one Leave), with a try-enter that
// never waits. Thread-safe by nature; not copyable.
#include <atomic>
#include <mutex>
#include <thread>

namespace criticalsection {

class CriticalSection {
public:
    CriticalSection();
    // The section must not be held when it is destroyed.
    virtual ~CriticalSection();
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    // Blocks until the calling thread holds the section; returns at once when it already does.
    void Enter();

    // Takes the section without waiting: true when the calling thread now holds it (also when it already
    // did), false when another thread holds it.
    bool TryEnter();

    // Undoes one Enter or successful TryEnter of the calling thread. A thread that does not hold the section
    // changes nothing (the section stays with its holder).
    void Leave();

private:
    std::mutex mutex_;
    std::atomic<std::thread::id> owner_;
    unsigned long depth_ = 0; // written by the holder only
};

} // namespace criticalsection
