#pragma once
// The threads that run pipe listeners. A listener's connection runs on a worker of this process-wide set;
// when it is over the worker waits a moment for the next listener before it ends. A pipe server makes its next
// listener at every connection, so a client that follows another soon finds a thread ready instead of waiting
// for one to be made, and a burst of connections costs no thread creation and no thread exit each.
// A worker runs one listener at a time. Idle workers end after the linger time, and at once when the last
// listener of the process is gone: a process whose pipe servers are all closed keeps no worker. Every worker
// is joined: one that ended after its linger by the next Reserve or Detach, the others by the last Detach.
//
// Thread-safe. Listeners attach while they exist (Attach in their constructor, Detach in their destructor,
// once their run is over); Reserve, Hand and Release are called by attached listeners only.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quillon {

class ListenerWorkers {
public:
    // How long an idle worker waits for a next listener before it ends.
    static constexpr uint32_t kLingerMs = 1000;

    // The set of this process; never destroyed, so a worker still lingering at exit finds it.
    static ListenerWorkers& Instance();

    // A worker kept for work that comes later (a listener whose client has not come yet): an idle one, or a
    // new one when none is idle, taken without waking it. It takes no other work and does not end after its
    // linger until Hand or Release. Null when no thread (or no memory for it) could be had.
    struct Reservation {};
    Reservation* Reserve();
    // Runs work once on the reserved worker, at priority (ThreadPriority.h); exceptions leaving work are caught
    // and dropped. Never fails and needs no memory (work is moved in); the reservation is used up.
    void Hand(Reservation* reserved, int priority, std::function<void()> work);
    // Gives the reserved worker back unused: it is idle again. Never fails (no memory is needed).
    void Release(Reservation* reserved);

    // A listener now exists / is gone. Detach of the last one waits for the workers that are ending a run to
    // go idle, then ends and joins every idle worker, and joins those that ended after their linger.
    void Attach();
    void Detach();

    // Workers now: running a listener or lingering.
    size_t WorkerCount() const;
    // Workers now idle: lingering, neither reserved nor running a listener.
    size_t IdleCount() const;

    ListenerWorkers(const ListenerWorkers&) = delete;
    ListenerWorkers& operator=(const ListenerWorkers&) = delete;

private:
    struct Worker : Reservation {
        std::condition_variable wake;
        std::function<void()> work;
        int priority = 0;
        bool hasWork = false;
        bool reserved = false; // kept by Reserve until Hand or Release
        bool retire = false;   // ended by Detach, which joins and deletes it
        std::thread thread;
        Worker* nextEnded = nullptr; // in the list of workers that ended after their linger
    };

    ListenerWorkers() = default;
    // A new worker whose thread starts waiting for work (lock_ held; counted in workers_); null on failure.
    Worker* StartWorkerNoLock();
    void Loop(Worker* worker);
    // Joins and deletes the workers that ended after their linger (taken under the lock, joined outside it).
    void JoinEnded();

    mutable std::mutex lock_;
    std::condition_variable quiet_; // signalled when no worker is running work any more
    std::vector<Worker*> idle_;     // the worker that went idle last is handed work first
    Worker* ended_ = nullptr;       // workers that ended after their linger, still to be joined (linked, so
                                    // that ending needs no memory)
    size_t workers_ = 0;
    size_t busy_ = 0; // workers handed work that have not gone idle again
    size_t listeners_ = 0;
};

} // namespace quillon
