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

bool ListenerWorkers::Run(int priority, std::function<void()> work) {
    JoinEnded();
    std::unique_lock<std::mutex> guard(lock_);
    if (!idle_.empty()) {
        Worker* worker = idle_.back();
        idle_.pop_back();
        worker->work = std::move(work);
        worker->priority = priority;
        worker->hasWork = true;
        ++busy_;
        // Woken after the lock is released, so that it does not wake only to wait for the lock. It cannot go
        // meanwhile: its linger ends only without work.
        guard.unlock();
        worker->wake.notify_one();
        return true;
    }
    Worker* worker = new (std::nothrow) Worker();
    if (worker == nullptr) {
        return false;
    }
    worker->work = std::move(work);
    worker->priority = priority;
    worker->hasWork = true;
    try {
        // Made under the lock: the worker touches its thread object only under it.
        worker->thread = std::thread(&ListenerWorkers::Loop, this, worker);
    } catch (const std::exception&) {
        delete worker;
        return false;
    }
    ++workers_;
    ++busy_;
    return true;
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

void ListenerWorkers::Loop(Worker* worker) {
    pthread_setname_np(pthread_self(), "QuillonWorker");
    bool applied = false;
    int current = 0;
    for (;;) {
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
        std::unique_lock<std::mutex> guard(lock_);
        worker->hasWork = false;
        idle_.push_back(worker);
        if (--busy_ == 0) {
            quiet_.notify_all();
        }
        worker->wake.wait_for(guard, std::chrono::milliseconds(kLingerMs),
                              [worker] { return worker->hasWork || worker->retire; });
        if (worker->hasWork) {
            continue;
        }
        if (worker->retire) {
            return; // Detach joins and deletes it
        }
        idle_.erase(std::remove(idle_.begin(), idle_.end(), worker), idle_.end());
        --workers_;
        // Joined and deleted by the next Run or Detach; the worker touches nothing after the lock is released.
        worker->nextEnded = ended_;
        ended_ = worker;
        return;
    }
}

} // namespace quillon
