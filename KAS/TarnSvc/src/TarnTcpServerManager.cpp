/*
 * Accepts TCP connections on one listening socket and serves them from a thread pool. The settings
 * come as two parallel lists of names and values. Start binds the socket, prepares the pool and
 * builds a Poco TCPServer whose factory passes one tracker to its connections; Stop works through
 * that tracker before it destroys the server and the socket. state_ runs from kStateNoSocket over
 * kStateBound to kStateRunning, and mutex_ guards it together with the settings. SetParam refuses
 * changes while running, so a new value takes effect with the next Start.
 */
#include "TarnTcpServerManager.h"

#include "PrintLog.h"
#include "TarnKeys.h"
#include "TarnTcpConnectionTracker.h"
#include "TarnTcpServerConnectionSupervisorFactory.h"

#include <Poco/Net/IPAddress.h>
#include <Poco/Net/TCPServerParams.h>

#include <fcntl.h>

namespace Tarn {

namespace {
// Length of the kernel's queue of connections not yet accepted; maxQueued_ limits those already
// accepted that wait for a thread.
constexpr int kListenBacklog = 64;
constexpr uint32_t kHighestPort = 65535;
} // namespace

TarnTcpServerManager::TarnTcpServerManager(ITransversalContextProvider* registry, const ConfigList& names,
                                           const ConfigList& values)
    : registry_(registry), names_(names), values_(values) {
    // Kept in 32 bits, so that a value such as 70000 reaches the range check in Start unchanged.
    port_ = ConfigUInt32(names_, values_, kKeyPort, 9000);
    maxQueued_ = ConfigUInt32(names_, values_, kKeyMaxQueued, 64);
    maxThreads_ = ConfigUInt32(names_, values_, kKeyMaxThreads, 0);
    threadIdleTime_ = ConfigUInt32(names_, values_, kKeyThreadIdleTime, 10);
    bindAddress_ = ConfigText(names_, values_, kKeyBindAddress, kDefaultBindAddress);
    // An empty address counts as not configured.
    if (bindAddress_.empty()) {
        bindAddress_ = kDefaultBindAddress;
    }
}

// Calls StopNoLock because mutex_ is already held here and a std::mutex cannot be locked twice by
// one thread. The pool outlives a stop, so its threads are joined separately.
TarnTcpServerManager::~TarnTcpServerManager() {
    std::lock_guard<std::mutex> lock(mutex_);
    StopNoLock();
    if (pool_) {
        pool_->joinAll();
    }
}

// True when the server runs, also when it already did. A bad address or port gives false, whereas
// a failing bind or listen throws Poco's exception to the caller.
bool TarnTcpServerManager::Start() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (state_ == kStateRunning) {
        return true;
    }
    if (state_ == kStateNoSocket) {
        Poco::Net::IPAddress address;
        // The range check must come before the cast to 16 bits, which would turn 70000 into port
        // 4464.
        if (port_ > kHighestPort || !Poco::Net::IPAddress::tryParse(bindAddress_, address)) {
            PrintLog(kLogError, u"[ThreadID: %d] [TarnTcpServerManager] [Start] [cannot listen on %S port %u]",
                     CurrentThreadId(), bindAddress_, port_);
            return false;
        }
        // Held locally until it listens: when bind or listen throws, socket_ and state_ are
        // unchanged and the next Start tries again.
        auto socket = std::make_unique<Poco::Net::ServerSocket>();
        socket->bind(Poco::Net::SocketAddress(address, static_cast<Poco::UInt16>(port_)), true);
        ::fcntl(socket->impl()->sockfd(), F_SETFD, FD_CLOEXEC);
        socket->listen(kListenBacklog);
        socket_ = std::move(socket);
        state_ = kStateBound;
    }
    const int capacity = maxThreads_ > 0 ? static_cast<int>(maxThreads_) : kDefaultPoolCapacity;
    // A pool left from an earlier run is used again if its capacity still fits.
    if (!pool_ || pool_->capacity() != capacity) {
        if (pool_) {
            pool_->joinAll();
        }
        pool_ = std::make_unique<Poco::ThreadPool>(1, capacity, 60);
    }
    Poco::Net::TCPServerParams::Ptr params = new Poco::Net::TCPServerParams();
    params->setMaxQueued(static_cast<int>(maxQueued_));
    params->setMaxThreads(capacity);
    // The configured value is microseconds, as the dispatcher threads' idle time.
    params->setThreadIdleTime(Poco::Timespan(static_cast<Poco::Timespan::TimeDiff>(threadIdleTime_)));
    server_.reset();
    tracker_ = std::make_shared<TarnTcpConnectionTracker>();
    // The TCPServer takes ownership of the factory, but only refers to the pool and shares the
    // socket.
    server_ = std::make_unique<Poco::Net::TCPServer>(
        new TarnTcpServerConnectionSupervisorFactory(registry_, names_, values_, tracker_), *pool_, *socket_, params);
    server_->start();
    state_ = kStateRunning;
    PrintLog(kLogInformation, u"[ThreadID: %d] [TarnTcpServerManager] [Start] [listening on %S]", CurrentThreadId(),
             socket_->address().toString());
    return true;
}

void TarnTcpServerManager::Stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    StopNoLock();
}

// The caller must hold mutex_. Accepting ends first, so that no new connection joins the tracker
// while the existing ones are shut down and waited for.
void TarnTcpServerManager::StopNoLock() {
    if (state_ != kStateRunning) {
        return;
    }
    server_->stop(); // no more accepting; connections still queued are dropped
    state_ = kStateBound;
    tracker_->ShutdownAll();
    tracker_->WaitForOthers();
    server_.reset();
    if (socket_) {
        socket_->close();
    }
    socket_.reset();
    tracker_.reset();
    state_ = kStateNoSocket;
}

bool TarnTcpServerManager::IsStarted() {
    std::lock_guard<std::mutex> lock(mutex_);
    return state_ == kStateRunning;
}

// With port 0 configured the system picks the port, and the bound socket tells which one; without
// a socket the answer is "0".
std::string TarnTcpServerManager::GetParam(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (name == kKeyPort) {
        if (port_ == 0 && socket_) {
            return std::to_string(socket_->address().port());
        }
        return std::to_string(port_);
    }
    // Answers 5000 when nothing is configured, the same default for a reader who never set it.
    if (name == kKeyTcpReceiveTimeout) {
        return std::to_string(ConfigInt32(names_, values_, kKeyTcpReceiveTimeout, 5000));
    }
    return ConfigText(names_, values_, name, "");
}

// Only the port and the receive timeout can be changed; other names give false.
bool TarnTcpServerManager::SetParam(const std::string& name, const std::string& value) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (state_ == kStateRunning) {
        return false;
    }
    if (name == kKeyPort) {
        uint32_t port = 0;
        if (!ParseConfigUInt32(value, &port) || port > kHighestPort) {
            return false;
        }
        port_ = port;
        // A socket can be left bound without a running server when Start throws after listening.
        if (state_ == kStateBound) {
            socket_.reset(); // the next Start binds the new port
            state_ = kStateNoSocket;
        }
        return true;
    }
    if (name == kKeyTcpReceiveTimeout) {
        int32_t timeout = 0;
        if (!ParseConfigInt32(value, &timeout) || timeout < 0) {
            return false;
        }
        // Replaces the value in the lists, from which the next Start builds the connections'
        // configuration. A name that is not in the lists is not added.
        for (size_t i = 0; i < names_.size() && i < values_.size(); ++i) {
            if (names_[i] == name) {
                values_[i] = value;
                return true;
            }
        }
        return false;
    }
    return false;
}

} // namespace Tarn
