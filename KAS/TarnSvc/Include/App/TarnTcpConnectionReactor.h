#pragma once
// The connections of one start of the TCP server and the threads that serve them. One epoll set holds the
// listening socket and every connection that waits for (the rest of) a request. One thread at a time, the
// leader, waits in it; when a report comes the leader hands the waiting on to another thread and deals with the
// report itself: it accepts, or reads what has arrived and, once the request is complete, processes it and
// sends the answer on the spot, then gives the connection back to the set (after a wait of a few milliseconds for the
// client's next request, while another thread is there to wait for everybody else and fewer connections are open
// than threads may serve). Idle and slow clients therefore cost a socket and their partial request, never a
// thread; a long request holds one thread while the others go on serving, and no request waits for a hand-over
// between threads.
//
// Threads: one at the start; another is started when the leader takes work and no thread is free to follow
// it (up to maxThreads). A free thread that has had nothing to do for the idle time ends, except the last one,
// which then waits without time-out. At most maxConnections connections are open at once; one more is closed as soon as
// it is accepted, with one log line. The receive time-out of an unfinished request is kept here too: a connection
// whose next piece has come is not ended by it, also when that piece waits because every thread is busy.
//
// Create, then Start; Stop ends every connection. Destroy it from a thread that is not one of its own.
// Thread-safe.
#include "TarnTcpServerConnectionSupervisor.h"

#include "platform/Thread.h"
#include "platform/UniqueFd.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace Tarn {

class TarnTcpServerConnectionSupervisorFactory;

class TarnTcpConnectionReactor {
public:
    // listenSocket: bound and listening, not blocking (not owned; it stays open until Stop has returned).
    TarnTcpConnectionReactor(int listenSocket, std::unique_ptr<TarnTcpServerConnectionSupervisorFactory> factory,
                             size_t maxThreads, std::chrono::seconds idleTime, uint32_t maxConnections);
    // Stops, and joins every thread (a thread that is still finishing the request that stopped the server is
    // waited for here).
    ~TarnTcpConnectionReactor();
    TarnTcpConnectionReactor(const TarnTcpConnectionReactor&) = delete;
    TarnTcpConnectionReactor& operator=(const TarnTcpConnectionReactor&) = delete;

    // Starts serving; false (logged) when the epoll set or the first thread cannot be set up.
    bool Start();
    // Ends the threads and every connection: a connection waiting for a request is closed, one whose request
    // is being served has its socket shut down and its thread is waited for, except the calling thread (a
    // request that stops the server it arrived on still gets its answer; then its connection closes and its
    // thread ends, joined when the reactor is destroyed).
    void Stop();

    // The connections inside a request, whose next piece the receive time-out watches (those being read right
    // now not counted).
    size_t UnfinishedRequests() const;

private:
    using Connection = TarnTcpServerConnectionSupervisor;
    using Clock = Connection::Clock;
    struct Entry {
        std::shared_ptr<Connection> connection;
        uint32_t generation = 0; // tells a report for this connection from one for an earlier socket of the number
        bool busy = false;       // a thread reads or serves it; no report is armed
        std::thread::id thread;  // while busy
    };
    struct Worker {
        platform::Thread thread;
        std::thread::id id; // set by the thread itself, under mutex_, before it does anything else
        bool ended = false;
        bool joined = false;
    };

    void Run(Worker* self);
    // Returns false when the thread is to end (stopping, or idle for too long and not the last thread).
    bool WaitAndServeOne(std::vector<char>& scratch);
    void AcceptAll();
    // mayLinger: the thread may stay with the connection for the client's next request.
    void ServeConnection(int socket, uint32_t generation, std::vector<char>& scratch, bool mayLinger);
    // True when fewer connections are open than threads may serve, and a thread waits in the epoll set, or one
    // is free or may be started to do so. Takes no lock.
    bool CanLinger() const;
    // Hands the waiting in the epoll set on to a free thread, or to a new one; the caller holds mutex_.
    void PromoteNoLock();
    bool SpawnNoLock();
    void JoinEndedNoLock();
    void ExpireRequestsNoLock();
    int NextWaitMsNoLock() const;
    bool Arm(int socket, uint32_t generation, bool add);
    // Has the leader wait again when its wait would end after when; the caller holds mutex_.
    void WakeLeaderBeforeNoLock(Clock::time_point when);
    void ArmListener();
    // Removes the connection from the list and ends it; the caller holds mutex_.
    void EndNoLock(int socket);
    void JoinOthers();

    const int listenSocket_;
    std::unique_ptr<TarnTcpServerConnectionSupervisorFactory> factory_;
    const size_t maxThreads_;
    const std::chrono::seconds idleTime_;
    const uint32_t maxConnections_;
    platform::UniqueFd epoll_;
    platform::UniqueFd wake_;   // an eventfd, written once by Stop: every thread sees it and ends
    platform::UniqueFd rewait_; // an eventfd: the leader is to wait again, until an earlier deadline
    std::atomic<bool> stopping_{false};

    mutable std::mutex mutex_;
    std::condition_variable leaderGone_; // the leader has taken a report, or stopping
    std::list<Worker> workers_;
    // Changed under mutex_; read without it by a thread that is to stay with its connection.
    std::atomic<size_t> live_{0};
    std::atomic<size_t> free_{0};     // threads waiting to become the leader
    std::atomic<bool> leader_{false}; // a thread waits in the epoll set
    std::atomic<size_t> open_{0};     // connections_.size()
    Clock::time_point leaderWaitsUntil_;
    std::map<int, Entry> connections_;
    uint32_t nextGeneration_ = 1;
    // Connections inside a request, by the deadline of their next piece.
    std::set<std::pair<Clock::time_point, int>> deadlines_;
    std::map<int, Clock::time_point> deadlineOf_;
    // While accepting rests because the process has no descriptor left.
    bool acceptPaused_ = false;
    Clock::time_point acceptResume_;
    // Bytes of unfinished requests released since memory was last given back (many small buffers add up:
    // hundreds of clients that vanish in the middle of a request).
    size_t releasedBytes_ = 0;
};

} // namespace Tarn
