#include "TarnTcpConnectionReactor.h"

#include "../../Include/PrintLog.h"
#include "TarnMemory.h"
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

// Reports a leader takes from one wait and serves itself.
constexpr int kEventsPerTurn = 8;
// Receives of one connection per readiness report: a fast sender of a large request lets the others in
// between.
constexpr int kPiecesPerTurn = 64;
// How long a thread stays with a connection after its answer, for the client's next request. On a busy machine
// a client that sends right after each answer often waits longer than a millisecond for a CPU itself: a shorter
// stay sends such a request the long way (the set, a hand-over between threads, their lock). Threads stay only
// while every open connection could have one of its own: with more connections the clients that have a thread
// with them would be answered over and over while those in the set wait for the few threads left to them.
constexpr int kLingerMs = 4;
// While the process has no descriptor left, accepting rests this long.
constexpr auto kAcceptRest = std::chrono::milliseconds(100);
// The longest single wait, so that a time-out in milliseconds fits an int.
constexpr long long kLongestWaitMs = 24LL * 3600 * 1000;

std::string Errno() {
    return std::string(std::strerror(errno));
}

uint64_t Key(int socket, uint32_t generation) {
    return (static_cast<uint64_t>(generation) << 32) | static_cast<uint32_t>(socket);
}

} // namespace

TarnTcpConnectionReactor::TarnTcpConnectionReactor(int listenSocket,
                                                   std::unique_ptr<TarnTcpServerConnectionSupervisorFactory> factory,
                                                   size_t maxThreads, std::chrono::seconds idleTime,
                                                   uint32_t maxConnections)
    : listenSocket_(listenSocket), factory_(std::move(factory)), maxThreads_(maxThreads > 0 ? maxThreads : 1),
      idleTime_(idleTime), maxConnections_(maxConnections > 0 ? maxConnections : 1) {}

TarnTcpConnectionReactor::~TarnTcpConnectionReactor() {
    Stop();
    // Left: the thread of the request that stopped the server, which ends once it has answered.
    std::list<Worker> workers;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        workers.swap(workers_);
    }
    for (Worker& worker : workers) {
        if (worker.id == std::this_thread::get_id()) {
            // Nobody is left to join it: the thread object lets it end on its own.
            PrintLog(kLogError, u"[ThreadID: %d] [TarnTcpConnectionReactor] [destroyed by its own thread]",
                     CurrentThreadId());
            continue;
        }
        worker.thread.Join();
    }
}

bool TarnTcpConnectionReactor::Start() {
    epoll_.Reset(::epoll_create1(EPOLL_CLOEXEC));
    wake_.Reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    rewait_.Reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!epoll_.Valid() || !wake_.Valid() || !rewait_.Valid()) {
        PrintLog(kLogError, u"[ThreadID: %d] [TarnTcpConnectionReactor] [Start] [cannot wait for sockets: %S]",
                 CurrentThreadId(), Errno());
        return false;
    }
    // Level-triggered and never read: once Stop writes it, every thread's wait returns.
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = Key(wake_.Get(), 0);
    bool added = ::epoll_ctl(epoll_.Get(), EPOLL_CTL_ADD, wake_.Get(), &event) == 0;
    event.data.u64 = Key(rewait_.Get(), 0);
    added = added && ::epoll_ctl(epoll_.Get(), EPOLL_CTL_ADD, rewait_.Get(), &event) == 0;
    event.events = EPOLLIN | EPOLLONESHOT;
    event.data.u64 = Key(listenSocket_, 0);
    if (!added || ::epoll_ctl(epoll_.Get(), EPOLL_CTL_ADD, listenSocket_, &event) != 0) {
        PrintLog(kLogError, u"[ThreadID: %d] [TarnTcpConnectionReactor] [Start] [cannot wait for sockets: %S]",
                 CurrentThreadId(), Errno());
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    return SpawnNoLock();
}

void TarnTcpConnectionReactor::Stop() {
    if (!wake_.Valid()) {
        return; // never started
    }
    if (!stopping_.exchange(true)) {
        const uint64_t one = 1;
        if (::write(wake_.Get(), &one, sizeof(one)) != static_cast<ssize_t>(sizeof(one))) {
            PrintLog(kLogError, u"[ThreadID: %d] [TarnTcpConnectionReactor] [Stop] [cannot wake the threads: %S]",
                     CurrentThreadId(), Errno());
        }
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        leaderGone_.notify_all();
        for (auto it = connections_.begin(); it != connections_.end();) {
            Entry& entry = it->second;
            if (entry.busy) {
                if (entry.thread != std::this_thread::get_id()) {
                    entry.connection->ShutDown(); // its thread returns from a blocked send at once
                }
                ++it;
                continue;
            }
            entry.connection->End();
            it = connections_.erase(it);
        }
        open_.store(connections_.size());
    }
    JoinOthers();
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = connections_.begin(); it != connections_.end();) {
        if (it->second.busy && it->second.thread == std::this_thread::get_id()) {
            ++it;
            continue;
        }
        it->second.connection->End();
        it = connections_.erase(it);
    }
    open_.store(connections_.size());
    deadlines_.clear();
    deadlineOf_.clear();
}

size_t TarnTcpConnectionReactor::UnfinishedRequests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return deadlines_.size();
}

void TarnTcpConnectionReactor::JoinOthers() {
    std::vector<Worker*> others;
    {
        // No thread starts once stopping is set, so the list only shrinks here.
        std::lock_guard<std::mutex> lock(mutex_);
        for (Worker& worker : workers_) {
            if (!worker.joined && worker.id != std::this_thread::get_id()) {
                others.push_back(&worker);
            }
        }
    }
    for (Worker* worker : others) {
        worker->thread.Join();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    for (Worker* worker : others) {
        worker->joined = true;
    }
    workers_.remove_if([](const Worker& worker) { return worker.joined; });
}

bool TarnTcpConnectionReactor::SpawnNoLock() {
    JoinEndedNoLock();
    workers_.emplace_back();
    Worker* worker = &workers_.back();
    // The thread object writes the reason to the debug output.
    if (!worker->thread.Start([this, worker] { Run(worker); })) {
        workers_.pop_back();
        PrintLog(kLogError, u"[ThreadID: %d] [TarnTcpConnectionReactor] [cannot start a thread]", CurrentThreadId());
        return false;
    }
    ++live_;
    return true;
}

void TarnTcpConnectionReactor::JoinEndedNoLock() {
    for (auto it = workers_.begin(); it != workers_.end();) {
        if (it->ended) {
            it->thread.Join(); // it has left Run, or is just returning from it
            it = workers_.erase(it);
        } else {
            ++it;
        }
    }
}

void TarnTcpConnectionReactor::Run(Worker* self) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        self->id = std::this_thread::get_id();
    }
    PrintLog(kLogDebug, u"[ThreadID: %d] [TarnTcpConnectionReactor] [run] [begin]", CurrentThreadId());
    try {
        std::vector<char> scratch(factory_->Config().receiveBufferSize);
        while (WaitAndServeOne(scratch)) {
        }
    } catch (const std::exception& e) {
        PrintLog(kLogError, u"[ThreadID: %d] [TarnTcpConnectionReactor] [run] [fail] [%S]", CurrentThreadId(),
                 std::string(e.what()));
    }
    PrintLog(kLogDebug, u"[ThreadID: %d] [TarnTcpConnectionReactor] [run] [end]", CurrentThreadId());
    std::lock_guard<std::mutex> lock(mutex_);
    --live_;
    self->ended = true;
}

int TarnTcpConnectionReactor::NextWaitMsNoLock() const {
    Clock::time_point next = Clock::time_point::max();
    if (!deadlines_.empty()) {
        next = deadlines_.begin()->first;
    }
    if (acceptPaused_) {
        next = std::min(next, acceptResume_);
    }
    if (next == Clock::time_point::max()) {
        return -1;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
    // Rounded up: waking a little early would only wait again.
    return left < 0 ? 0 : static_cast<int>(std::min<long long>(left + 1, kLongestWaitMs));
}

bool TarnTcpConnectionReactor::WaitAndServeOne(std::vector<char>& scratch) {
    std::unique_lock<std::mutex> lock(mutex_);
    while (leader_ && !stopping_.load()) {
        ++free_;
        const bool called = leaderGone_.wait_for(lock, idleTime_, [this] { return !leader_ || stopping_.load(); });
        --free_;
        if (!called && live_ > 1) {
            return false; // nothing to do for the idle time
        }
    }
    if (stopping_.load()) {
        return false;
    }
    leader_ = true;
    ExpireRequestsNoLock();
    const int waitMs = NextWaitMsNoLock();
    leaderWaitsUntil_ = waitMs < 0 ? Clock::time_point::max() : Clock::now() + std::chrono::milliseconds(waitMs);
    lock.unlock();
    epoll_event events[kEventsPerTurn];
    const int count = ::epoll_wait(epoll_.Get(), events, kEventsPerTurn, waitMs);
    const int error = errno;
    lock.lock();
    leader_ = false;
    if (stopping_.load()) {
        leaderGone_.notify_all();
        return false;
    }
    if (count <= 0) {
        // A deadline (the next round expires it), or a signal. Still the first in line: lead again.
        if (count < 0 && error != EINTR) {
            PrintLog(kLogError, u"[ThreadID: %d] [TarnTcpConnectionReactor] [run] [fail] [%S]", CurrentThreadId(),
                     std::string(std::strerror(error)));
            PromoteNoLock();
            return false;
        }
        return true;
    }
    PromoteNoLock();
    lock.unlock();
    // The reports of one wait are served one after the other: one hand-over a wait, not one a report.
    for (int i = 0; i < count && !stopping_.load(); ++i) {
        const int socket = static_cast<int>(static_cast<uint32_t>(events[i].data.u64));
        const uint32_t generation = static_cast<uint32_t>(events[i].data.u64 >> 32);
        if (generation != 0) {
            // Only the last of the turn may stay with its client: the others would wait meanwhile.
            ServeConnection(socket, generation, scratch, i == count - 1);
        } else if (socket == listenSocket_) {
            AcceptAll();
        } else if (socket == rewait_.Get()) {
            uint64_t ignored = 0;
            (void)::read(rewait_.Get(), &ignored, sizeof(ignored)); // the next leader waits with the new deadline
        }
        // The stop event: the loop condition ends it.
    }
    return !stopping_.load();
}

void TarnTcpConnectionReactor::WakeLeaderBeforeNoLock(Clock::time_point when) {
    if (leader_ && when < leaderWaitsUntil_) {
        leaderWaitsUntil_ = when;
        const uint64_t one = 1;
        if (::write(rewait_.Get(), &one, sizeof(one)) != static_cast<ssize_t>(sizeof(one))) {
            PrintLog(kLogError, u"[ThreadID: %d] [TarnTcpConnectionReactor] [cannot wake the waiting thread: %S]",
                     CurrentThreadId(), Errno());
        }
    }
}

bool TarnTcpConnectionReactor::CanLinger() const {
    // Asked after every answer: no lock, a thread that misjudges a change under way only stays once more or
    // once less.
    return open_.load() < maxThreads_ && (leader_.load() || free_.load() > 0 || live_.load() < maxThreads_);
}

void TarnTcpConnectionReactor::PromoteNoLock() {
    if (free_ > 0) {
        leaderGone_.notify_one();
    } else if (live_ < maxThreads_ && !stopping_.load()) {
        SpawnNoLock(); // the new thread finds no leader and leads
    }
}

void TarnTcpConnectionReactor::ArmListener() {
    epoll_event event{};
    event.events = EPOLLIN | EPOLLONESHOT;
    event.data.u64 = Key(listenSocket_, 0);
    if (::epoll_ctl(epoll_.Get(), EPOLL_CTL_MOD, listenSocket_, &event) != 0) {
        PrintLog(kLogError, u"[ThreadID: %d] [TarnTcpConnectionReactor] [accept] [cannot wait for clients: %S]",
                 CurrentThreadId(), Errno());
    }
}

void TarnTcpConnectionReactor::AcceptAll() {
    while (!stopping_.load()) {
        sockaddr_storage address{};
        socklen_t size = sizeof(address);
        const int accepted = ::accept4(listenSocket_, reinterpret_cast<sockaddr*>(&address), &size, SOCK_CLOEXEC);
        if (accepted < 0) {
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // Nothing can be accepted for now; the listening socket is armed again after a rest.
                PrintLog(kLogError, u"[ThreadID: %d] [TarnTcpConnectionReactor] [accept] [fail] [%S]",
                         CurrentThreadId(), Errno());
                std::lock_guard<std::mutex> lock(mutex_);
                acceptPaused_ = true;
                acceptResume_ = Clock::now() + kAcceptRest;
                WakeLeaderBeforeNoLock(acceptResume_);
                return;
            }
            break; // EAGAIN: everything that waited is accepted
        }
        platform::UniqueFd socket(accepted);
        std::unique_lock<std::mutex> lock(mutex_);
        // Only this thread adds connections (the listening socket is armed for one thread at a time), so the
        // count cannot grow before the connection is added below.
        const bool full = connections_.size() >= maxConnections_;
        lock.unlock();
        if (full) {
            PrintLog(kLogWarning,
                     u"[ThreadID: %d] [TarnTcpConnectionReactor] [accept] [connection refused: %u connections open]",
                     CurrentThreadId(), maxConnections_);
            continue; // closed at once: the client sees the end of the connection
        }
        // Judging the client reads the system's socket tables: not while the other threads wait for the lock.
        std::shared_ptr<Connection> connection =
            factory_->CreateConnection(std::move(socket), reinterpret_cast<const sockaddr*>(&address), size);
        lock.lock();
        const int fd = connection->Socket();
        Entry entry;
        entry.connection = connection;
        entry.generation = nextGeneration_++;
        if (nextGeneration_ == 0) {
            nextGeneration_ = 1; // 0 marks the listening socket and the wake-up
        }
        const uint32_t generation = entry.generation;
        connections_.emplace(fd, std::move(entry));
        open_.store(connections_.size());
        connection->Begin();
        if (connection->RequestInProgress()) {
            // A refused client: its time to send the request runs from now.
            deadlines_.emplace(connection->RequestDeadline(), fd);
            deadlineOf_[fd] = connection->RequestDeadline();
            WakeLeaderBeforeNoLock(connection->RequestDeadline());
        }
        if (!Arm(fd, generation, true)) {
            PrintLog(kLogError,
                     u"[ThreadID: %d] [TarnTcpConnectionReactor] [accept] [cannot wait for the connection: %S]",
                     CurrentThreadId(), Errno());
            EndNoLock(fd);
        }
    }
    ArmListener();
}

bool TarnTcpConnectionReactor::Arm(int socket, uint32_t generation, bool add) {
    epoll_event event{};
    event.events = EPOLLIN | EPOLLONESHOT;
    event.data.u64 = Key(socket, generation);
    return ::epoll_ctl(epoll_.Get(), add ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, socket, &event) == 0;
}

void TarnTcpConnectionReactor::ServeConnection(int socket, uint32_t generation, std::vector<char>& scratch,
                                               bool mayLinger) {
    std::shared_ptr<Connection> connection;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = connections_.find(socket);
        if (found == connections_.end() || found->second.generation != generation || found->second.busy) {
            return; // a report for a socket that has gone meanwhile
        }
        found->second.busy = true;
        found->second.thread = std::this_thread::get_id();
        connection = found->second.connection;
        auto deadline = deadlineOf_.find(socket);
        if (deadline != deadlineOf_.end()) {
            deadlines_.erase({deadline->second, socket});
            deadlineOf_.erase(deadline);
        }
    }
    // A busy connection is this thread's alone: no lock while it reads and serves.
    bool goOn = false;
    try {
        Connection::ReadOutcome outcome = connection->ReadAvailable(scratch.data(), kPiecesPerTurn);
        goOn = outcome == Connection::ReadOutcome::kWaiting;
        while (outcome == Connection::ReadOutcome::kComplete) {
            goOn = connection->ServeRequest();
            // A client that sends its next request right after the answer finds this thread still there, as long
            // as another thread is free to wait for everybody else and few enough connections are open.
            if (!goOn || !mayLinger || stopping_.load() || !CanLinger() || !connection->WaitReadable(kLingerMs)) {
                break;
            }
            outcome = connection->ReadAvailable(scratch.data(), kPiecesPerTurn);
            goOn = outcome == Connection::ReadOutcome::kWaiting;
        }
    } catch (const std::exception& e) {
        PrintLog(kLogError, u"[ThreadID: %d] [TarnTcpConnectionReactor] [serve] [fail] [%S]", CurrentThreadId(),
                 std::string(e.what()));
        goOn = false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = connections_.find(socket);
    if (found == connections_.end() || found->second.connection != connection) {
        return;
    }
    found->second.busy = false;
    found->second.thread = std::thread::id();
    if (!goOn || stopping_.load()) {
        EndNoLock(socket);
        return;
    }
    if (connection->RequestInProgress()) {
        deadlines_.emplace(connection->RequestDeadline(), socket);
        deadlineOf_[socket] = connection->RequestDeadline();
        WakeLeaderBeforeNoLock(connection->RequestDeadline());
    }
    // A request may already wait in the socket: epoll reports it as soon as the connection is armed again.
    if (!Arm(socket, generation, false)) {
        PrintLog(kLogError, u"[ThreadID: %d] [TarnTcpConnectionReactor] [serve] [cannot wait for the connection: %S]",
                 CurrentThreadId(), Errno());
        EndNoLock(socket);
    }
}

void TarnTcpConnectionReactor::ExpireRequestsNoLock() {
    const Clock::time_point now = Clock::now();
    if (acceptPaused_ && now >= acceptResume_) {
        acceptPaused_ = false;
        ArmListener();
    }
    while (!deadlines_.empty() && deadlines_.begin()->first <= now) {
        const int socket = deadlines_.begin()->second;
        deadlines_.erase(deadlines_.begin());
        deadlineOf_.erase(socket);
        auto found = connections_.find(socket);
        if (found == connections_.end() || found->second.busy) {
            continue; // a thread reads it right now and sets its next deadline
        }
        const Connection& connection = *found->second.connection;
        if (!connection.Refused() && connection.DataWaiting()) {
            // Not idle: its next piece came and waits for a thread (every one was busy, or its report waits
            // behind a long request in the turn of another thread). Armed or reported, it is read soon, and
            // that read sets its next deadline.
            continue;
        }
        PrintLog(kLogDebug, u"[ThreadID: %d] [TarnTcpServerConnectionSupervisor] [Request receive timeout elapsed]",
                 CurrentThreadId());
        EndNoLock(socket);
    }
}

void TarnTcpConnectionReactor::EndNoLock(int socket) {
    auto found = connections_.find(socket);
    if (found == connections_.end()) {
        return;
    }
    auto deadline = deadlineOf_.find(socket);
    if (deadline != deadlineOf_.end()) {
        deadlines_.erase({deadline->second, socket});
        deadlineOf_.erase(deadline);
    }
    releasedBytes_ += found->second.connection->HeldBytes();
    // Closing the socket takes it out of the epoll set as well.
    found->second.connection->End();
    connections_.erase(found);
    open_.store(connections_.size());
    if (releasedBytes_ >= kLargeBufferBytes) {
        releasedBytes_ = 0;
        ReleaseFreeMemory();
    }
}

} // namespace Tarn
