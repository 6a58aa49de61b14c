/*
 * Watches the listening socket and the open connections with epoll on one thread and leaves the
 * serving of complete requests to a pool of workers. A connection waits while the reactor thread
 * reads it, is queued once its request is complete, is served by a worker, and then waits again or
 * is ended. The mutex guards the connection table, which the reactor thread, the workers and Stop
 * share; the deadlines belong to the reactor thread and need no lock. Start has to succeed before
 * anything is accepted, and Stop joins the thread before it clears the table.
 */
#include "TarnTcpConnectionReactor.h"

#include "PrintLog.h"
#include "TarnMemory.h"
#include "TarnTcpRequestWorkers.h"
#include "TarnTcpServerConnectionSupervisorFactory.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Tarn {

namespace {

using Clock = TarnTcpServerConnectionSupervisor::Clock;

// Receives of one connection per readiness report: a fast sender of a large request lets the others in
// between.
constexpr int kPiecesPerTurn = 64;
// Sockets that are ready beyond this number are reported by the next wait.
constexpr int kEventsPerWait = 256;
// While the process has no descriptor left, accepting rests this long.
constexpr auto kAcceptRest = std::chrono::milliseconds(100);

// Reads errno, so it has to run before another call overwrites the value.
std::string Errno() { return std::string(std::strerror(errno)); }

} // namespace

// The object has to be owned by a shared_ptr, because OnReadable calls shared_from_this to build
// the job for a worker.
std::shared_ptr<TarnTcpConnectionReactor>
TarnTcpConnectionReactor::Create(int listenSocket, std::unique_ptr<TarnTcpServerConnectionSupervisorFactory> factory,
                                 TarnTcpRequestWorkers* workers, uint32_t maxConnections) {
    return std::shared_ptr<TarnTcpConnectionReactor>(
        new TarnTcpConnectionReactor(listenSocket, std::move(factory), workers, maxConnections));
}

// A limit of 0 is raised to 1, as it would refuse every client. scratch_ takes its size from
// factory_, so factory_ must stay declared before it in the class. One scratch buffer is enough
// for all connections, since they are read on one thread.
TarnTcpConnectionReactor::TarnTcpConnectionReactor(int listenSocket,
                                                   std::unique_ptr<TarnTcpServerConnectionSupervisorFactory> factory,
                                                   TarnTcpRequestWorkers* workers, uint32_t maxConnections)
    : listenSocket_(listenSocket), factory_(std::move(factory)), workers_(workers),
      maxConnections_(maxConnections > 0 ? maxConnections : 1),
      scratch_(factory_->Config().receiveBufferSize) {}

// Ends the thread if Stop has not done so; a joinable std::thread that is destroyed would
// terminate the process. Unlike Stop, it neither ends the connections nor waits for workers.
TarnTcpConnectionReactor::~TarnTcpConnectionReactor() {
    if (thread_.joinable()) {
        stopping_.store(true);
        const uint64_t one = 1;
        (void)::write(wake_.Get(), &one, sizeof(one));
        thread_.join();
    }
}

// On failure no thread exists, and Stop can still be called: it then skips the join.
bool TarnTcpConnectionReactor::Start() {
    epoll_.Reset(::epoll_create1(EPOLL_CLOEXEC));
    wake_.Reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!epoll_.Valid() || !wake_.Valid()) {
        PrintLog(kLogError, u"[ThreadID: %d] [TarnTcpConnectionReactor] [Start] [cannot wait for sockets: %S]",
                 CurrentThreadId(), Errno());
        return false;
    }
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = wake_.Get();
    const bool added = ::epoll_ctl(epoll_.Get(), EPOLL_CTL_ADD, wake_.Get(), &event) == 0;
    // Registered without EPOLLONESHOT, so clients still in the queue are reported again by the
    // next wait.
    event.data.fd = listenSocket_;
    if (!added || ::epoll_ctl(epoll_.Get(), EPOLL_CTL_ADD, listenSocket_, &event) != 0) {
        PrintLog(kLogError, u"[ThreadID: %d] [TarnTcpConnectionReactor] [Start] [cannot wait for sockets: %S]",
                 CurrentThreadId(), Errno());
        return false;
    }
    thread_ = std::thread([this] { Run(); });
    return true;
}

// Joins the reactor thread first, so that nothing is accepted or read while the table is cleared.
// A worker may call this from within a request: its own connection is then left open and is not
// waited for, since waiting for itself would never end.
void TarnTcpConnectionReactor::Stop() {
    if (thread_.joinable()) {
        stopping_.store(true);
        // An eventfd takes an 8-byte integer. The write makes it readable and so ends an
        // epoll_wait that may have no time limit.
        const uint64_t one = 1;
        (void)::write(wake_.Get(), &one, sizeof(one));
        thread_.join();
    }
    // Also covers a reactor whose thread never started; Serve reads the flag and does not arm a
    // connection again.
    stopping_.store(true);
    std::unique_lock<std::mutex> lock(mutex_);
    for (auto it = connections_.begin(); it != connections_.end();) {
        Entry& entry = it->second;
        // A worker is using this connection, so it stays in the table. The shutdown frees a worker
        // blocked on the socket, and Serve removes the entry when it is done.
        if (entry.stage == Stage::kServing) {
            if (entry.worker != std::this_thread::get_id()) {
                entry.connection->ShutDown();
            }
            ++it;
            continue;
        }
        // Waiting, or queued for a worker (the job finds it gone and does nothing).
        entry.connection->End();
        it = connections_.erase(it);
    }
    // The wait gives up the mutex, which the workers need to leave Serve; EndNoLock signals each
    // removal. An empty table meets the condition at once.
    served_.wait(lock, [this] {
        return std::all_of(connections_.begin(), connections_.end(), [](const std::pair<const int, Entry>& entry) {
            return entry.second.worker == std::this_thread::get_id();
        });
    });
}

size_t TarnTcpConnectionReactor::ConnectionCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return connections_.size();
}

void TarnTcpConnectionReactor::Run() {
    PrintLog(kLogDebug, u"[ThreadID: %d] [TarnTcpConnectionReactor] [run] [begin]", CurrentThreadId());
    std::vector<epoll_event> events(kEventsPerWait);
    while (!stopping_.load()) {
        const int count = ::epoll_wait(epoll_.Get(), events.data(), kEventsPerWait, NextWaitMs());
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            PrintLog(kLogError, u"[ThreadID: %d] [TarnTcpConnectionReactor] [run] [fail] [%S]", CurrentThreadId(),
                     Errno());
            break;
        }
        for (int i = 0; i < count && !stopping_.load(); ++i) {
            const int socket = events[static_cast<size_t>(i)].data.fd;
            if (socket == wake_.Get()) {
                continue; // Stop: the loop condition ends it
            }
            if (socket == listenSocket_) {
                AcceptAll();
            } else {
                OnReadable(socket);
            }
        }
        // Runs after the events, so data that came in just before a deadline is read first and can
        // still save the request.
        ExpireRequests();
    }
    PrintLog(kLogDebug, u"[ThreadID: %d] [TarnTcpConnectionReactor] [run] [end]", CurrentThreadId());
}

int TarnTcpConnectionReactor::NextWaitMs() const {
    Clock::time_point next = Clock::time_point::max();
    // The entries are sorted by time, so the first one is the earliest.
    if (!deadlines_.empty()) {
        next = deadlines_.begin()->first;
    }
    if (acceptPaused_) {
        next = std::min(next, acceptResume_);
    }
    if (next == Clock::time_point::max()) {
        return -1; // nothing to watch but the sockets: wait without limit
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
    // Rounded up: waking a little early would only wait again.
    return left < 0 ? 0 : static_cast<int>(std::min<long long>(left + 1, 1000 * 1000));
}

// Takes clients until accept4 reports that none is left. The listening socket must be
// non-blocking, or the last call would hold up the whole reactor.
void TarnTcpConnectionReactor::AcceptAll() {
    for (;;) {
        sockaddr_storage address{};
        socklen_t size = sizeof(address);
        const int accepted =
            ::accept4(listenSocket_, reinterpret_cast<sockaddr*>(&address), &size, SOCK_CLOEXEC);
        if (accepted < 0) {
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // Nothing can be accepted for now; epoll would report the waiting client again at once.
                PrintLog(kLogError, u"[ThreadID: %d] [TarnTcpConnectionReactor] [accept] [fail] [%S]",
                         CurrentThreadId(), Errno());
                // An empty event mask keeps the socket registered but silences its readiness.
                // ExpireRequests sets EPOLLIN again after the pause, and NextWaitMs makes the
                // thread wake up for it.
                epoll_event event{};
                event.data.fd = listenSocket_;
                ::epoll_ctl(epoll_.Get(), EPOLL_CTL_MOD, listenSocket_, &event);
                acceptPaused_ = true;
                acceptResume_ = Clock::now() + kAcceptRest;
            }
            return; // EAGAIN: accepted everything that waited
        }
        platform::UniqueFd socket(accepted);
        std::unique_lock<std::mutex> lock(mutex_);
        // Connections that are queued or being served count too. With a limit of 100, a client is
        // taken while 99 are open and refused at 100.
        if (connections_.size() >= maxConnections_) {
            lock.unlock();
            PrintLog(kLogWarning,
                     u"[ThreadID: %d] [TarnTcpConnectionReactor] [accept] [connection refused: %u connections open]",
                     CurrentThreadId(), maxConnections_);
            continue; // closed at once: the client sees the end of the connection
        }
        std::shared_ptr<Connection> connection =
            factory_->CreateConnection(std::move(socket), reinterpret_cast<const sockaddr*>(&address), size);
        const int fd = connection->Socket();
        Entry entry;
        entry.connection = connection;
        connections_.emplace(fd, std::move(entry));
        lock.unlock();
        connection->Begin();
        epoll_event event{};
        // One report, then silence until Arm. While a worker has the connection, the reactor
        // thread is therefore not told to read the same socket.
        event.events = EPOLLIN | EPOLLONESHOT;
        event.data.fd = fd;
        if (::epoll_ctl(epoll_.Get(), EPOLL_CTL_ADD, fd, &event) != 0) {
            PrintLog(kLogError, u"[ThreadID: %d] [TarnTcpConnectionReactor] [accept] [cannot wait for the connection: %S]",
                     CurrentThreadId(), Errno());
            std::lock_guard<std::mutex> again(mutex_);
            EndNoLock(fd);
        }
    }
}

// After its report a one-shot socket is still registered but mute, so it takes MOD, not ADD, to
// revive it. Both the reactor thread and the workers call this; on false the caller has to end the
// connection, as no further report would come.
bool TarnTcpConnectionReactor::Arm(int socket) {
    epoll_event event{};
    event.events = EPOLLIN | EPOLLONESHOT;
    event.data.fd = socket;
    return ::epoll_ctl(epoll_.Get(), EPOLL_CTL_MOD, socket, &event) == 0;
}

// Reads what has arrived and decides what comes next: wait for more, hand the request to a worker,
// or end the connection.
void TarnTcpConnectionReactor::OnReadable(int socket) {
    std::shared_ptr<Connection> connection;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = connections_.find(socket);
        // The connection may have been ended since epoll reported it.
        if (found == connections_.end() || found->second.stage != Stage::kWaiting) {
            return;
        }
        // The copy keeps the connection alive once the lock is released.
        connection = found->second.connection;
    }
    // A waiting connection is this thread's alone: no lock while it reads.
    const Connection::ReadOutcome outcome = connection->ReadAvailable(scratch_.data(), kPiecesPerTurn);
    // The old deadline goes whatever the outcome, so a complete request cannot expire while it is
    // queued or served. deadlineOf_ supplies the time needed to find the entry in deadlines_; the
    // two have to change together.
    auto deadline = deadlineOf_.find(socket);
    if (deadline != deadlineOf_.end()) {
        deadlines_.erase({deadline->second, socket});
        deadlineOf_.erase(deadline);
    }
    if (outcome == Connection::ReadOutcome::kWaiting) {
        // Only a request that has begun gets a deadline; a connection idle between requests may
        // stay open without limit.
        if (connection->RequestInProgress()) {
            deadlines_.emplace(connection->RequestDeadline(), socket);
            deadlineOf_[socket] = connection->RequestDeadline();
        }
        if (Arm(socket)) {
            return;
        }
        PrintLog(kLogError, u"[ThreadID: %d] [TarnTcpConnectionReactor] [run] [cannot wait for the connection: %S]",
                 CurrentThreadId(), Errno());
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (outcome == Connection::ReadOutcome::kComplete) {
        // Set under the lock that Serve takes first, so a fast worker cannot overtake this change.
        connections_[socket].stage = Stage::kQueued;
        // A weak pointer, so that a queued job does not keep the reactor alive; if the reactor is
        // gone, the job does nothing.
        std::weak_ptr<TarnTcpConnectionReactor> self = shared_from_this();
        workers_->Post([self, connection] {
            if (std::shared_ptr<TarnTcpConnectionReactor> reactor = self.lock()) {
                reactor->Serve(connection);
            }
        });
        return;
    }
    EndNoLock(socket);
}

void TarnTcpConnectionReactor::ExpireRequests() {
    const Clock::time_point now = Clock::now();
    if (acceptPaused_ && now >= acceptResume_) {
        acceptPaused_ = false;
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = listenSocket_;
        ::epoll_ctl(epoll_.Get(), EPOLL_CTL_MOD, listenSocket_, &event);
    }
    while (!deadlines_.empty() && deadlines_.begin()->first <= now) {
        const int socket = deadlines_.begin()->second;
        // Both entries go before the socket is closed. The system may give the same number to the
        // next client, which must not inherit this deadline.
        deadlines_.erase(deadlines_.begin());
        deadlineOf_.erase(socket);
        PrintLog(kLogDebug, u"[ThreadID: %d] [TarnTcpServerConnectionSupervisor] [Request receive timeout elapsed]",
                 CurrentThreadId());
        std::lock_guard<std::mutex> lock(mutex_);
        EndNoLock(socket);
    }
}

// The caller must hold mutex_. Ending a socket that is no longer in the table does nothing. The
// held bytes are summed over several connections and the heap is trimmed when the sum reaches the
// threshold, which spares a trim for every small one.
void TarnTcpConnectionReactor::EndNoLock(int socket) {
    auto found = connections_.find(socket);
    if (found == connections_.end()) {
        return;
    }
    // Closing the socket takes it out of epoll as well.
    releasedBytes_ += found->second.connection->HeldBytes();
    found->second.connection->End();
    connections_.erase(found);
    served_.notify_all();
    if (releasedBytes_ >= kLargeBufferBytes) {
        releasedBytes_ = 0;
        ReleaseFreeMemory();
    }
}

// Runs on a worker thread. The lock is held to change the stage before and after the request, but
// not during it, so other connections go on meanwhile.
void TarnTcpConnectionReactor::Serve(const std::shared_ptr<Connection>& connection) {
    const int socket = connection->Socket();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = connections_.find(socket);
        // The socket number alone is not enough: after a close it may already belong to a newer
        // connection, so the object is compared as well.
        if (found == connections_.end() || found->second.connection != connection) {
            return; // ended by Stop while it waited for a worker
        }
        found->second.stage = Stage::kServing;
        // Lets Stop recognise the connection whose request called it.
        found->second.worker = std::this_thread::get_id();
    }
    bool goOn = false;
    // An exception that left the thread function would terminate the process; here it leaves goOn
    // false, which ends this connection alone.
    try {
        goOn = connection->ServeRequest();
    } catch (...) {
        PrintLog(kLogError, u"[ThreadID: %d] [TarnTcpConnectionReactor] [Serve] [fail]", CurrentThreadId());
    }
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = connections_.find(socket);
    if (found == connections_.end()) {
        return;
    }
    // Changed under the same lock as the arming below. OnReadable ignores a report for a
    // connection that is not waiting, and a one-shot socket would not report a second time.
    found->second.stage = Stage::kWaiting;
    found->second.worker = std::thread::id();
    // A request may already wait in the socket: epoll reports it as soon as the connection is armed again.
    if (goOn && !stopping_.load() && Arm(socket)) {
        return;
    }
    EndNoLock(socket);
}

} // namespace Tarn
