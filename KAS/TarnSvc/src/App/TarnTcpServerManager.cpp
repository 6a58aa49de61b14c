/*
 * Runs the TCP listener of the service: Start binds the socket and starts a reactor on it, and
 * Stop ends the reactor before it closes the socket. The state moves from kStateNoSocket over
 * kStateBound to kStateRunning, and a reactor that fails to start leaves it at kStateBound, so the
 * next Start does not bind again. Parameters can be changed while the server is not running and
 * take effect with the next Start. One mutex guards the public calls, so a Start waits for a Stop
 * in progress.
 */
#include "TarnTcpServerManager.h"

#include "../../Include/PrintLog.h"
#include "TarnKeys.h"
#include "TarnTcpConnectionReactor.h"
#include "TarnTcpServerConnectionSupervisorFactory.h"

#include <Poco/Net/IPAddress.h>

#include <chrono>
#include <fcntl.h>

namespace Tarn {

namespace {
constexpr uint32_t kHighestPort = 65535;
// The system caps a larger backlog at its own limit anyway.
constexpr uint32_t kLargestBacklog = 65535;
} // namespace

// Reads the settings and brings the queue and connection limits into range. The port and the
// address are checked later, in Start, which can report a failure.
TarnTcpServerManager::TarnTcpServerManager(ITransversalContextProvider* registry, const ConfigList& names,
                                           const ConfigList& values)
    : registry_(registry), names_(names), values_(values) {
    port_ = ConfigUInt32(names_, values_, kKeyPort, 9000);
    maxQueued_ = ConfigUInt32(names_, values_, kKeyMaxQueued, 256);
    // Brings 0 up to 1 and 70000 down to 65535; the result also fits the int that listen takes.
    if (maxQueued_ == 0 || maxQueued_ > kLargestBacklog) {
        maxQueued_ = maxQueued_ == 0 ? 1 : kLargestBacklog;
    }
    maxThreads_ = ConfigUInt32(names_, values_, kKeyMaxThreads, 0);
    threadIdleTime_ = ConfigUInt32(names_, values_, kKeyThreadIdleTime, 10);
    maxConnections_ = ConfigUInt32(names_, values_, kKeyMaxConnections, 512);
    if (maxConnections_ == 0) {
        maxConnections_ = 1;
    }
    bindAddress_ = ConfigText(names_, values_, kKeyBindAddress, kDefaultBindAddress);
    if (bindAddress_.empty()) {
        bindAddress_ = kDefaultBindAddress;
    }
}

// StopNoLock moves a running reactor into retired_, so retired_ is released after it.
TarnTcpServerManager::~TarnTcpServerManager() {
    std::lock_guard<std::mutex> lock(mutex_);
    StopNoLock();
    retired_.reset();
}

// Returns true at once if the server already runs. Otherwise it does the steps still missing:
// binding if there is no socket, then a new factory and reactor. The factory reads the lists anew,
// which is how a value set by SetParam reaches the connections.
bool TarnTcpServerManager::Start() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (state_ == kStateRunning) {
        return true;
    }
    if (state_ == kStateNoSocket) {
        Poco::Net::IPAddress address;
        // The range is tested before the cast to 16 bits below, which would turn 65537 into port
        // 1. The address must be a numeric IP address, as no host name is resolved.
        if (port_ > kHighestPort || !Poco::Net::IPAddress::tryParse(bindAddress_, address)) {
            PrintLog(kLogError, u"[ThreadID: %d] [TarnTcpServerManager] [Start] [cannot listen on %S port %u]",
                     CurrentThreadId(), bindAddress_, port_);
            return false;
        }
        auto socket = std::make_unique<Poco::Net::ServerSocket>();
        try {
            // The address may be reused after a restart, the port is never shared: a second service (or any
            // other program) on a port that is taken is refused instead of receiving some of its clients.
            socket->bind(Poco::Net::SocketAddress(address, static_cast<Poco::UInt16>(port_)), true, false);
            ::fcntl(socket->impl()->sockfd(), F_SETFD, FD_CLOEXEC);
            socket->listen(static_cast<int>(maxQueued_));
        } catch (const Poco::Exception& error) {
            PrintLog(kLogError, u"[ThreadID: %d] [TarnTcpServerManager] [Start] [cannot listen on %S port %u] [%S]",
                     CurrentThreadId(), bindAddress_, port_, error.displayText());
            return false;
        }
        // The reactor accepts until nothing more waits.
        socket->setBlocking(false);
        // Kept only after bind and listen have succeeded. On a failure the local socket is closed
        // on return and the state stays kStateNoSocket, so a later Start tries the binding again.
        socket_ = std::move(socket);
        state_ = kStateBound;
    }
    // The reactor of the previous run is kept after Stop and released here, before its successor
    // is made.
    retired_.reset();
    const size_t threads = maxThreads_ > 0 ? maxThreads_ : kDefaultWorkers;
    auto factory = std::make_unique<TarnTcpServerConnectionSupervisorFactory>(registry_, names_, values_);
    // The idle time is seconds: a thread without work for that long ends, down to the last one, which waits
    // without time-out.
    auto reactor = std::make_unique<TarnTcpConnectionReactor>(socket_->impl()->sockfd(), std::move(factory), threads,
                                                              std::chrono::seconds(threadIdleTime_), maxConnections_);
    if (!reactor->Start()) {
        return false; // the socket stays bound for the next Start
    }
    reactor_ = std::move(reactor);
    state_ = kStateRunning;
    PrintLog(kLogInformation, u"[ThreadID: %d] [TarnTcpServerManager] [Start] [listening on %S]", CurrentThreadId(),
             socket_->address().toString());
    return true;
}

void TarnTcpServerManager::Stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    StopNoLock();
}

// The caller must hold mutex_. Does nothing unless the server runs, so a socket that is merely
// bound stays bound.
void TarnTcpServerManager::StopNoLock() {
    if (state_ != kStateRunning) {
        return;
    }
    state_ = kStateBound;
    // Must come before the socket is closed: the reactor works on the bare descriptor, whose
    // number the system could give to another file once it is closed.
    reactor_->Stop(); // no more accepting; every connection ends (a request's own after its answer)
    retired_ = std::move(reactor_);
    if (socket_) {
        socket_->close();
    }
    socket_.reset();
    state_ = kStateNoSocket;
}

bool TarnTcpServerManager::IsStarted() {
    std::lock_guard<std::mutex> lock(mutex_);
    return state_ == kStateRunning;
}

// Port and time-out are answered as numbers after parsing, other names with their configured text,
// or an empty one if absent.
std::string TarnTcpServerManager::GetParam(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (name == kKeyPort) {
        // With port 0 the system picks a free port at the binding, so the real number comes from
        // the socket; without a socket the answer is 0.
        if (port_ == 0 && socket_) {
            return std::to_string(socket_->address().port());
        }
        return std::to_string(port_);
    }
    if (name == kKeyTcpReceiveTimeout) {
        return std::to_string(ConfigInt32(names_, values_, kKeyTcpReceiveTimeout, 5000));
    }
    return ConfigText(names_, values_, name, "");
}

// Accepts the port and the receive time-out, and both only while the server is stopped, because a
// running reactor already has its socket and its settings.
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
        // Changes port_ and not the lists; Start and GetParam both work from port_.
        port_ = port;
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
        // Changes an entry that exists and adds none, so the call fails for a name missing from
        // the list. The double bound covers lists of unequal length.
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
