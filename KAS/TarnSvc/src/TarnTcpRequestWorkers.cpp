#include "TarnTcpRequestWorkers.h"

#include "PrintLog.h"

#include <system_error>

namespace Tarn {

TarnTcpRequestWorkers::TarnTcpRequestWorkers(size_t maxThreads, std::chrono::seconds idleTime)
    : maxThreads_(maxThreads > 0 ? maxThreads : 1), idleTime_(idleTime) {}

TarnTcpRequestWorkers::~TarnTcpRequestWorkers() {
    std::list<Worker> workers;
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        dropped.swap(jobs_);
        workers.swap(workers_);
    }
    wake_.notify_all();
    for (Worker& worker : workers) {
        if (worker.thread.joinable()) {
            worker.thread.join();
        }
    }
    // The dropped jobs release what they hold here, outside the lock.
}

void TarnTcpRequestWorkers::Post(std::function<void()> job) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) {
        return;
    }
    jobs_.push_back(std::move(job));
    if (jobs_.size() > idle_ && live_ < maxThreads_) {
        JoinEndedNoLock();
        workers_.emplace_back();
        Worker* worker = &workers_.back();
        try {
            worker->thread = std::thread([this, worker] { Work(worker); });
            ++live_;
        } catch (const std::system_error& e) {
            workers_.pop_back();
            PrintLog(kLogError, u"[ThreadID: %d] [TarnTcpRequestWorkers] [Post] [cannot start a worker: %S]",
                     CurrentThreadId(), std::string(e.what()));
            if (live_ == 0) {
                jobs_.pop_back(); // nobody would ever run it; dropping it closes its connection
                return;
            }
        }
    }
    wake_.notify_one();
}

size_t TarnTcpRequestWorkers::ThreadCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return live_;
}

void TarnTcpRequestWorkers::JoinEndedNoLock() {
    for (auto it = workers_.begin(); it != workers_.end();) {
        if (it->ended) {
            it->thread.join(); // it has left Work already, or is just returning from it
            it = workers_.erase(it);
        } else {
            ++it;
        }
    }
}

void TarnTcpRequestWorkers::Work(Worker* self) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (jobs_.empty() && !stopping_) {
            ++idle_;
            const bool woken = wake_.wait_for(lock, idleTime_, [this] { return !jobs_.empty() || stopping_; });
            --idle_;
            if (!woken) {
                break; // idle for the idle time: end, a new worker starts when work comes
            }
        }
        if (stopping_) {
            break;
        }
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        job();
        job = nullptr; // what the job holds goes before the worker waits again
        lock.lock();
    }
    --live_;
    self->ended = true;
}

} // namespace Tarn
