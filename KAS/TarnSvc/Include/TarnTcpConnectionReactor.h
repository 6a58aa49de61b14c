#pragma once
// The connections of one start of the TCP server and the thread that waits for them. One thread waits, in
// epoll, for the listening socket and for every connection that waits for (the rest of) a request: it accepts
// new connections, reads what arrives and, when a request is complete, hands the connection to the request
// workers, which process the request, send the answer and give the connection back. Idle and slow clients
// therefore cost a socket and their partial request, never a thread.
//
// At most maxConnections connections are open at once; one more is closed as soon as it is accepted, with one
// log line. The receive time-out of an unfinished request is kept here too.
//
// Create with Create (owned through a shared pointer: the jobs handed to the workers hold it), then Start; Stop
// ends every connection. Thread-safe.
#include "TarnTcpServerConnectionSupervisor.h"

#include "platform/UniqueFd.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace Tarn {

class TarnTcpRequestWorkers;
class TarnTcpServerConnectionSupervisorFactory;

class TarnTcpConnectionReactor : public std::enable_shared_from_this<TarnTcpConnectionReactor> {
public:
    // listenSocket: a bound, listening socket (not owned; it stays open until Stop has returned); factory and
    // workers are not owned and outlive the reactor's Stop.
    static std::shared_ptr<TarnTcpConnectionReactor> Create(int listenSocket,
                                                            std::unique_ptr<TarnTcpServerConnectionSupervisorFactory> factory,
                                                            TarnTcpRequestWorkers* workers, uint32_t maxConnections);
    ~TarnTcpConnectionReactor();
    TarnTcpConnectionReactor(const TarnTcpConnectionReactor&) = delete;
    TarnTcpConnectionReactor& operator=(const TarnTcpConnectionReactor&) = delete;

    // Starts the waiting thread; false (logged) when it cannot be set up.
    bool Start();
    // Ends the waiting thread and every connection: a connection waiting for a request is closed, one whose
    // request is being served has its socket shut down and is waited for, except the calling thread's own (a
    // request that stops the server it arrived on still gets its answer, then its connection closes).
    void Stop();

    // The connections open right now.
    size_t ConnectionCount() const;

private:
    using Connection = TarnTcpServerConnectionSupervisor;
    enum class Stage { kWaiting, kQueued, kServing };
    struct Entry {
        std::shared_ptr<Connection> connection;
        Stage stage = Stage::kWaiting;
        std::thread::id worker; // while kServing
    };

    TarnTcpConnectionReactor(int listenSocket, std::unique_ptr<TarnTcpServerConnectionSupervisorFactory> factory,
                             TarnTcpRequestWorkers* workers, uint32_t maxConnections);

    void Run();
    void AcceptAll();
    void OnReadable(int socket);
    void ExpireRequests();
    int NextWaitMs() const;
    // Asks epoll for one more readiness report of the connection's socket.
    bool Arm(int socket);
    // Removes the connection from the list and ends it; the caller holds mutex_.
    void EndNoLock(int socket);
    // Runs on a request worker: serves the connection's request, then gives it back or ends it.
    void Serve(const std::shared_ptr<Connection>& connection);

    const int listenSocket_;
    std::unique_ptr<TarnTcpServerConnectionSupervisorFactory> factory_;
    TarnTcpRequestWorkers* workers_;
    const uint32_t maxConnections_;
    platform::UniqueFd epoll_;
    platform::UniqueFd wake_; // an eventfd: Stop writes it to end the waiting thread
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::vector<char> scratch_; // the receive buffer of the waiting thread

    // The waiting thread's own: connections inside a request by their deadline.
    std::set<std::pair<TarnTcpServerConnectionSupervisor::Clock::time_point, int>> deadlines_;
    std::map<int, TarnTcpServerConnectionSupervisor::Clock::time_point> deadlineOf_;
    // While accepting is paused because the process has no descriptor left.
    bool acceptPaused_ = false;
    TarnTcpServerConnectionSupervisor::Clock::time_point acceptResume_;

    mutable std::mutex mutex_;
    // Bytes of unfinished requests released since memory was last given back (many small buffers add up:
    // hundreds of clients that vanish in the middle of a request).
    size_t releasedBytes_ = 0;
    std::condition_variable served_; // a connection left the kServing stage
    std::map<int, Entry> connections_;
};

} // namespace Tarn
