#include "ReusedThread.h"

#include "platform/WinError.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <utility>
#include <vector>

// One function run: the thread that executes it marks it done.
struct ReusedThread::Run {
    std::function<void()> work;
    std::string name;
    std::thread::id runner;
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
};

namespace {

// How long a thread whose function returned waits for the next one before it ends.
constexpr auto kParkedFor = std::chrono::seconds(1);

class ThreadPool {
public:
    // Never destroyed: a parked thread may still wait on it while the process ends.
    static ThreadPool& Instance() {
        static ThreadPool* pool = new ThreadPool;
        return *pool;
    }

    bool Execute(const std::shared_ptr<ReusedThread::Run>& run) {
        std::vector<std::thread> ended;
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (parked_ > 0) {
                --parked_;
                ++busy_;
                queue_.push_back(run);
                wake_.notify_one();
                return true;
            }
            ended.swap(ended_);
            try {
                // Made under the lock: the thread finds itself in the table when it ends.
                std::thread thread([this, run] { Work(run); });
                const std::thread::id id = thread.get_id();
                threads_.emplace(id, std::move(thread));
                ++busy_;
            } catch (const std::exception&) {
                ended_.swap(ended);
                return false;
            }
        }
        for (std::thread& thread : ended) {
            thread.join();
        }
        return true;
    }

    void EndParked() {
        std::vector<std::thread> ended;
        {
            std::unique_lock<std::mutex> guard(lock_);
            ++ending_;
            wake_.notify_all();
            changed_.wait(guard, [this] { return threads_.size() == busy_; });
            --ending_;
            ended.swap(ended_);
        }
        for (std::thread& thread : ended) {
            thread.join();
        }
    }

private:
    void Work(std::shared_ptr<ReusedThread::Run> run) {
        for (;;) {
            RunOnce(*run);
            {
                // Parked before the run is marked done: a Start that follows its Join finds this thread.
                std::lock_guard<std::mutex> guard(lock_);
                --busy_;
                ++parked_;
            }
            MarkDone(*run);
            run.reset();
            std::unique_lock<std::mutex> guard(lock_);
            wake_.wait_for(guard, kParkedFor, [this] { return !queue_.empty() || ending_ > 0; });
            if (queue_.empty()) {
                // Nothing came while it was parked, or parked threads are to end: it ends, joined by the next
                // thread made or by EndParked.
                --parked_;
                auto self = threads_.find(std::this_thread::get_id());
                if (self != threads_.end()) {
                    ended_.push_back(std::move(self->second));
                    threads_.erase(self);
                }
                changed_.notify_all();
                return;
            }
            run = std::move(queue_.front());
            queue_.pop_front();
        }
    }
    static void RunOnce(ReusedThread::Run& run) {
        {
            std::lock_guard<std::mutex> guard(run.lock);
            run.runner = std::this_thread::get_id();
        }
        if (!run.name.empty()) {
            pthread_setname_np(pthread_self(), run.name.substr(0, 15).c_str());
        }
        try {
            run.work();
        } catch (...) {
            // The run ends as if the function had returned; its owner logs what it catches itself.
        }
        run.work = nullptr; // what the function holds goes with its run
    }
    static void MarkDone(ReusedThread::Run& run) {
        std::lock_guard<std::mutex> guard(run.lock);
        run.done = true;
        run.ended.notify_all();
    }

    std::mutex lock_;
    std::condition_variable wake_;    // a run was queued, or parked threads are to end
    std::condition_variable changed_; // a parked thread ended
    std::deque<std::shared_ptr<ReusedThread::Run>> queue_;
    int parked_ = 0;  // threads waiting for a run that no run was handed to yet
    size_t busy_ = 0; // threads with a run handed to them whose function has not returned
    int ending_ = 0;  // EndParked calls under way: a parked thread ends at once
    std::map<std::thread::id, std::thread> threads_; // every thread of the pool that has not ended
    std::vector<std::thread> ended_;                 // ended, not joined yet
};

} // namespace

ReusedThread::ReusedThread(std::string name) : name_(std::move(name)) {}

ReusedThread::~ReusedThread() {
    Join();
}

bool ReusedThread::Start(std::function<void()> work) {
    if (!TryJoin(0)) {
        return false;
    }
    auto run = std::make_shared<Run>();
    run->work = std::move(work);
    run->name = name_;
    // The run is this object's before a thread takes it: the function may ask for it (TryJoin, Join) at once.
    std::shared_ptr<Run> previous = std::exchange(run_, run);
    if (!ThreadPool::Instance().Execute(run)) {
        run_ = std::move(previous);
        return false;
    }
    return true;
}

void ReusedThread::EndParked() {
    ThreadPool::Instance().EndParked();
}

void ReusedThread::Join() {
    TryJoin(platform::kInfinite);
}

bool ReusedThread::TryJoin(uint32_t timeoutMs) {
    const std::shared_ptr<Run> run = run_;
    if (!run) {
        return true;
    }
    std::unique_lock<std::mutex> guard(run->lock);
    if (run->done) {
        return true;
    }
    if (run->runner == std::this_thread::get_id()) {
        return false; // the function itself: it cannot wait for its own end
    }
    if (timeoutMs == platform::kInfinite) {
        run->ended.wait(guard, [&] { return run->done; });
        return true;
    }
    return run->ended.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return run->done; });
}
