#include "PipeListener/ListenerWorkers.h"

#include "Thread/ThreadPriority.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <new>
#include <pthread.h>
#include <utility>

namespace quillon {

ListenerWorkers& ListenerWorkers::Instance() {
    // In static storage and never destroyed: no allocation (listeners are made where memory may be short)
    // and no destructor racing a worker that lingers at exit.
    alignas(ListenerWorkers) static unsigned char storage[sizeof(ListenerWorkers)];
    static ListenerWorkers* workers = new (storage) ListenerWorkers();
    return *workers;
}

ListenerWorkers::Reservation* ListenerWorkers::Reserve() {
    JoinEnded();
    std::lock_guard<std::mutex> guard(lock_);
    Worker* worker = nullptr;
    if (!idle_.empty()) {
        worker = idle_.back();
        idle_.pop_back();
    } else {
        worker = StartWorkerNoLock();
        if (worker == nullptr) {
            return nullptr;
        }
    }
    // Not woken: it finds itself reserved when its wait next ends and waits on without a linger.
    worker->reserved = true;
    return worker;
}

void ListenerWorkers::Hand(Reservation* reserved, int priority, std::function<void()> work) {
    Worker* worker = static_cast<Worker*>(reserved);
    {
        std::lock_guard<std::mutex> guard(lock_);
        worker->work = std::move(work);
        worker->priority = priority;
        worker->hasWork = true;
        worker->reserved = false;
        ++busy_;
    }
    worker->wake.notify_one();
}

void ListenerWorkers::Release(Reservation* reserved) {
    Worker* worker = static_cast<Worker*>(reserved);
    {
        std::lock_guard<std::mutex> guard(lock_);
        worker->reserved = false;
        idle_.push_back(worker);
    }
    worker->wake.notify_one(); // its linger starts now
}

ListenerWorkers::Worker* ListenerWorkers::StartWorkerNoLock() {
    Worker* worker = new (std::nothrow) Worker();
    if (worker == nullptr) {
        return nullptr;
    }
    try {
        // Room in the idle list for every worker, so that a worker going idle (Release, the end of a run) never
        // needs memory.
        idle_.reserve(workers_ + 1);
        // Made under the lock: the worker touches its thread object only under it.
        worker->thread = std::thread(&ListenerWorkers::Loop, this, worker);
    } catch (const std::exception&) {
        delete worker;
        return nullptr;
    }
    ++workers_;
    return worker;
}

void ListenerWorkers::Attach() {
    std::lock_guard<std::mutex> guard(lock_);
    ++listeners_;
}

void ListenerWorkers::Detach() {
    std::vector<Worker*> retiring;
    {
        std::unique_lock<std::mutex> guard(lock_);
        if (listeners_ > 0) {
            --listeners_;
        }
        if (listeners_ > 0) {
            return;
        }
        // The last listener's run is over, but its worker may still be on its way back to idle.
        quiet_.wait(guard, [this] { return busy_ == 0 || listeners_ > 0; });
        if (listeners_ > 0) {
            return;
        }
        retiring.swap(idle_);
        for (Worker* worker : retiring) {
            worker->retire = true;
            worker->wake.notify_one();
        }
        workers_ -= retiring.size();
    }
    for (Worker* worker : retiring) {
        worker->thread.join();
        delete worker;
    }
    JoinEnded();
}

void ListenerWorkers::JoinEnded() {
    Worker* ended = nullptr;
    {
        std::lock_guard<std::mutex> guard(lock_);
        std::swap(ended, ended_);
    }
    while (ended != nullptr) {
        Worker* next = ended->nextEnded;
        ended->thread.join(); // it has left its loop, or is just returning from it
        delete ended;
        ended = next;
    }
}

size_t ListenerWorkers::WorkerCount() const {
    std::lock_guard<std::mutex> guard(lock_);
    return workers_;
}

size_t ListenerWorkers::IdleCount() const {
    std::lock_guard<std::mutex> guard(lock_);
    return idle_.size();
}

void ListenerWorkers::Loop(Worker* worker) {
    pthread_setname_np(pthread_self(), "QuillonWorker");
    bool applied = false;
    int current = 0;
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        // Work, a reservation (kept without a linger) or the end of the linger.
        while (!worker->hasWork && !worker->retire) {
            if (worker->reserved) {
                worker->wake.wait(guard);
                continue;
            }
            if (worker->wake.wait_for(guard, std::chrono::milliseconds(kLingerMs)) == std::cv_status::timeout &&
                !worker->hasWork && !worker->retire && !worker->reserved) {
                idle_.erase(std::remove(idle_.begin(), idle_.end(), worker), idle_.end());
                --workers_;
                // Joined and deleted by the next Reserve or Detach; the worker touches nothing after the
                // lock is released.
                worker->nextEnded = ended_;
                ended_ = worker;
                return;
            }
        }
        if (!worker->hasWork) {
            return; // retired: Detach joins and deletes it
        }
        guard.unlock();
        if (!applied || worker->priority != current) {
            current = worker->priority;
            applied = true;
            ApplyThreadPriority(current);
        }
        try {
            worker->work();
        } catch (...) {
        }
        // What the work captured goes before the worker offers itself again.
        worker->work = nullptr;
        guard.lock();
        worker->hasWork = false;
        idle_.push_back(worker);
        if (--busy_ == 0) {
            quiet_.notify_all();
        }
    }
}

} // namespace quillon
