#pragma once
// The request workers of the TCP server: threads that process complete requests and send their answers. A
// worker is started when a request waits and none is free (up to the maximum), and ends after it has waited
// the idle time for work; an idle server therefore keeps no worker at all. Requests wait in order of arrival.
// Thread-safe.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

namespace Tarn {

class TarnTcpRequestWorkers {
public:
    // maxThreads: at most this many workers at once (at least 1); idleTime: how long a worker waits for work
    // before it ends.
    TarnTcpRequestWorkers(size_t maxThreads, std::chrono::seconds idleTime);
    // Drops the jobs still waiting and joins every worker; a job that runs is waited for. Never call from a job.
    ~TarnTcpRequestWorkers();
    TarnTcpRequestWorkers(const TarnTcpRequestWorkers&) = delete;
    TarnTcpRequestWorkers& operator=(const TarnTcpRequestWorkers&) = delete;

    // Queues job; a free worker (or a new one) runs it. Does not block on the job. A job must not throw.
    void Post(std::function<void()> job);

    // The workers alive right now.
    size_t ThreadCount() const;

private:
    struct Worker {
        std::thread thread;
        bool ended = false;
    };

    void Work(Worker* self);
    // Joins the workers that have ended; the caller holds mutex_ (they no longer take it).
    void JoinEndedNoLock();

    const size_t maxThreads_;
    const std::chrono::seconds idleTime_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::list<Worker> workers_;
    size_t live_ = 0;
    size_t idle_ = 0;
    bool stopping_ = false;
};

} // namespace Tarn
