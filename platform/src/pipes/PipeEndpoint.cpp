#include "PipeEndpoint.h"

#include "PipeIo.h"

#include "platform/DebugOutput.h"
#include "platform/MachineRoot.h"
#include "platform/PipeWire.h"
#include "platform/Waitable.h"
#include "platform/WinError.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <new>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// A connecting client sends its request right after connect; one that stays silent this long is dropped.
constexpr auto kRequestTimeout = std::chrono::milliseconds(2000);
// Clients between accept and their answer, waiting ones included; beyond it new ones are dropped at once.
constexpr size_t kMaxClientsInFlight = 512;
// How long the acceptor rests after a failure (memory running out) before it serves the pipe again.
constexpr auto kAcceptorRestartPause = std::chrono::milliseconds(50);
constexpr const char kLockFolder[] = "lock";
constexpr const char kLockPrefix[] = "pipe.";

// The endpoints of this process, by socket path.
std::mutex& RegistryMutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, std::shared_ptr<PipeEndpoint>>& Registry() {
    static std::map<std::string, std::shared_ptr<PipeEndpoint>> endpoints;
    return endpoints;
}

int MillisecondsUntil(Clock::time_point when, Clock::time_point now) {
    if (when <= now) {
        return 0;
    }
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when - now + std::chrono::microseconds(999));
    return static_cast<int>(std::min<int64_t>(ms.count(), 0x7FFFFFFF));
}

std::string PeerText(const PeerCredentials& peer) {
    return "uid " + std::to_string(peer.uid) + ", pid " + std::to_string(peer.pid);
}

} // namespace

struct PipeEndpoint::PendingClient {
    UniqueFd fd;
    PeerCredentials peer;
    uint8_t request[kPipeRequestSize] = {};
    size_t received = 0;
    Clock::time_point deadline;
};

struct PipeEndpoint::WaitingClient {
    UniqueFd fd;
    bool limited = true;
    Clock::time_point deadline;
};

void SignalEventFd(int fd) {
    uint64_t one = 1;
    while (::write(fd, &one, sizeof(one)) < 0 && errno == EINTR) {
    }
}

void DrainEventFd(int fd) {
    uint64_t count;
    while (::read(fd, &count, sizeof(count)) < 0 && errno == EINTR) {
    }
}

PipeEndpoint::PipeEndpoint(const std::string& name, const PipeLocation& location, const PipeServerOptions& options)
    : name_(name), location_(location), type_(options.type), access_(options.access),
      maxInstances_(options.maxInstances),
      defaultTimeoutMs_(options.defaultTimeoutMs == 0 ? kPipeDefaultTimeoutMs : options.defaultTimeoutMs),
      serverUid_(static_cast<uint32_t>(::geteuid())), serverPid_(static_cast<uint32_t>(::getpid())) {}

PipeEndpoint::~PipeEndpoint() {
    Shutdown();
}

std::shared_ptr<PipeInstanceSlot> PipeEndpoint::AddInstance(const std::string& name, const PipeLocation& location,
                                                            const PipeServerOptions& options,
                                                            std::shared_ptr<PipeEndpoint>* endpoint, uint32_t* error) {
    auto slot = std::make_shared<PipeInstanceSlot>();
    slot->readMode = options.readMode;
    std::lock_guard<std::mutex> registryLock(RegistryMutex());
    auto& endpoints = Registry();
    auto found = endpoints.find(location.path);
    std::shared_ptr<PipeEndpoint> owner;
    if (found == endpoints.end()) {
        // Only a name's first instance in this process needs the folder: later ones go to its endpoint.
        MakePipeFolder();
        owner.reset(new PipeEndpoint(name, location, options));
        // Room for every instance the name may have, so that adding one never needs memory once the name is
        // served (a served name without instances would keep it from any other process).
        owner->slots_.reserve(owner->maxInstances_);
        if (!owner->Start(error)) {
            return nullptr;
        }
        endpoints[location.path] = owner;
    } else {
        owner = found->second;
        if (options.firstInstance || options.type != owner->type_) {
            *error = kErrorAccessDenied;
            return nullptr;
        }
    }
    {
        std::lock_guard<std::mutex> lock(owner->mutex_);
        if (owner->slots_.size() >= owner->maxInstances_) {
            *error = kErrorPipeBusy;
            return nullptr;
        }
        owner->slots_.push_back(slot);
    }
    owner->InstanceListening();
    *endpoint = owner;
    *error = kErrorSuccess;
    return slot;
}

void PipeEndpoint::RemoveInstance(const std::shared_ptr<PipeEndpoint>& endpoint,
                                  const std::shared_ptr<PipeInstanceSlot>& slot) {
    {
        std::lock_guard<std::mutex> lock(endpoint->mutex_);
        auto& slots = endpoint->slots_;
        slots.erase(std::remove(slots.begin(), slots.end(), slot), slots.end());
        if (!slots.empty()) {
            return; // the usual case: other instances keep the name served, no need of the registry's lock
        }
    }
    std::lock_guard<std::mutex> registryLock(RegistryMutex());
    bool last;
    {
        // Looked at again: a new instance may have come meanwhile (AddInstance holds the registry's lock).
        std::lock_guard<std::mutex> lock(endpoint->mutex_);
        last = endpoint->slots_.empty();
    }
    if (last && !endpoint->shut_) {
        // Shut under the registry's lock: a new server of the name in this process must find the lock free.
        endpoint->Shutdown();
        auto& endpoints = Registry();
        auto found = endpoints.find(endpoint->location_.path);
        if (found != endpoints.end() && found->second == endpoint) {
            endpoints.erase(found);
        }
    }
}

bool PipeEndpoint::Start(uint32_t* error) {
    const std::string& path = location_.path;
    lockPath_ = RunSubfolder(kLockFolder) + "/" + kLockPrefix + location_.fileName;
    // The lock proves that this process serves the name. Its file is removed by the owner that ends, so a
    // lock taken on a file that is no longer at the path is stale: open the new one and try again.
    for (int attempt = 0; attempt < 8 && !lockFd_.Valid(); ++attempt) {
        UniqueFd fd(::open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0660));
        if (!fd.Valid()) {
            OutputDebugLine("[pipes] cannot open the lock \"" + lockPath_ + "\": " + std::strerror(errno));
            *error = errno == EACCES ? kErrorAccessDenied : kErrorGenFailure;
            return false;
        }
        if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK) {
                OutputDebugLine("[pipes] the pipe \"" + name_ + "\" is served by another process");
                *error = kErrorAccessDenied;
            } else {
                OutputDebugLine("[pipes] cannot lock \"" + lockPath_ + "\": " + std::strerror(errno));
                *error = kErrorGenFailure;
            }
            return false;
        }
        struct stat held, current;
        if (::fstat(fd.Get(), &held) == 0 && ::stat(lockPath_.c_str(), &current) == 0 &&
            held.st_dev == current.st_dev && held.st_ino == current.st_ino) {
            ::fchmod(fd.Get(), 0660);
            lockFd_ = std::move(fd);
        }
    }
    if (!lockFd_.Valid()) {
        OutputDebugLine("[pipes] the lock \"" + lockPath_ + "\" keeps changing hands");
        *error = kErrorGenFailure;
        return false;
    }

    // Nobody serves the name: a socket file there was left by a server that died.
    ::unlink(path.c_str());
    listenFd_.Reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    sockaddr_un address;
    unsigned length = 0;
    if (!listenFd_.Valid() || !MakeSocketAddress(path, &address, &length) ||
        ::bind(listenFd_.Get(), reinterpret_cast<sockaddr*>(&address), length) != 0) {
        OutputDebugLine("[pipes] cannot bind \"" + path + "\": " + std::strerror(errno));
        *error = errno == EACCES ? kErrorAccessDenied : kErrorGenFailure;
        Shutdown();
        return false;
    }
    // "Local users" may all connect; the other kinds are checked by credentials, and the mode keeps other
    // users off the socket as well.
    ::chmod(path.c_str(), access_ == PipeAccess::LocalUsers ? 0666 : 0600);
    if (::listen(listenFd_.Get(), SOMAXCONN) != 0) {
        OutputDebugLine("[pipes] cannot listen on \"" + path + "\": " + std::strerror(errno));
        *error = kErrorGenFailure;
        Shutdown();
        return false;
    }
    acceptorWakeFd_.Reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!acceptorWakeFd_.Valid()) {
        *error = kErrorNoSystemResources;
        Shutdown();
        return false;
    }
    try {
        acceptor_ = std::thread(&PipeEndpoint::AcceptorMain, this);
    } catch (const std::exception& e) {
        OutputDebugParts("[pipes] cannot start the acceptor: ", e.what());
        *error = kErrorNoSystemResources;
        Shutdown();
        return false;
    }
    return true;
}

void PipeEndpoint::Shutdown() {
    if (shut_) {
        return;
    }
    shut_ = true;
    if (acceptor_.joinable()) {
        stopping_ = true;
        WakeAcceptor();
        acceptor_.join();
    }
    if (listenFd_.Valid()) {
        ::unlink(location_.path.c_str());
        listenFd_.Reset();
    }
    if (lockFd_.Valid()) {
        ::unlink(lockPath_.c_str());
        lockFd_.Reset();
    }
}

void PipeEndpoint::WakeAcceptor() {
    if (acceptorWakeFd_.Valid()) {
        SignalEventFd(acceptorWakeFd_.Get());
    }
}

void PipeEndpoint::InstanceListening() {
    // Either the acceptor's look for a listening instance (under the mutex) comes after the instance was
    // made listening and finds it, or its count, stored before that look, is seen here.
    if (waitingClients_.load() > 0) {
        WakeAcceptor();
    }
}

bool PipeEndpoint::AllowedNoLock(const PeerCredentials& peer) const {
    switch (access_) {
    case PipeAccess::LocalUsers:
        return true;
    case PipeAccess::SameUser:
        return peer.uid == serverUid_;
    case PipeAccess::SameProcess:
        return peer.pid == serverPid_;
    }
    return false;
}

void PipeEndpoint::AwaitSlotNoLock(std::unique_lock<std::mutex>& lock, PipeInstanceSlot& slot, bool notice) {
    if (std::this_thread::get_id() == acceptor_.get_id()) {
        return;
    }
    slotDone_.wait(lock, [&slot, notice] { return !slot.handing && !(notice && slot.notifying); });
}

std::shared_ptr<PipeInstanceSlot> PipeEndpoint::ListeningSlotNoLock() const {
    // An instance blocked in Connect or waiting for its notice first, so that its wait ends; else the oldest
    // listening one.
    std::shared_ptr<PipeInstanceSlot> first;
    for (const auto& slot : slots_) {
        if (slot->state != PipeInstanceSlot::State::Listening || slot->handing) {
            continue;
        }
        if (slot->inConnect || slot->onConnected) {
            return slot;
        }
        if (!first) {
            first = slot;
        }
    }
    return first;
}

bool PipeEndpoint::AnyListening() {
    std::lock_guard<std::mutex> lock(mutex_);
    return ListeningSlotNoLock() != nullptr;
}

bool PipeEndpoint::SendHello(int fd, uint32_t result) {
    PipeHello hello;
    hello.result = result;
    hello.flags = type_ == PipeType::Message ? kPipeHelloMessageType : 0;
    uint8_t out[kPipeHelloSize];
    EncodePipeHello(hello, out);
    return SendSmall(fd, out, sizeof(out));
}

void PipeEndpoint::AnswerOpen(UniqueFd fd, const PeerCredentials& peer) {
    std::shared_ptr<PipeInstanceSlot> slot;
    PipeReadMode readMode = PipeReadMode::Byte;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!AllowedNoLock(peer)) {
            OutputDebugLine("[pipes] \"" + name_ + "\" refused a client (" + PeerText(peer) + ")");
            SendHello(fd.Get(), kErrorAccessDenied);
            return;
        }
        slot = ListeningSlotNoLock();
        if (!slot) {
            SendHello(fd.Get(), kErrorPipeBusy);
            return;
        }
        readMode = slot->readMode;
        slot->handing = true;
    }
    // The hello goes before the hand-over, so nothing the instance writes can come before it. It is sent
    // without the mutex: the client it wakes often runs at once, and would otherwise keep every instance of the
    // name from its mutex until the acceptor runs again. Only this thread hands clients over, so the slot is
    // still listening afterwards unless it was closed meanwhile (the client then reads the end).
    std::shared_ptr<PipeConnection> connection;
    if (SendHello(fd.Get(), kErrorSuccess)) {
        try {
            connection = std::make_shared<PipeConnection>(std::move(fd), type_, readMode, peer, true);
        } catch (const std::bad_alloc&) {
            // The client reads the end, as if the instance had dropped it at once; the instance listens on.
            OutputDebugParts("[pipes] \"", name_, "\": no memory to hand a client over");
        }
    }
    std::function<void()> notice;
    int wake = -1;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        slot->handing = false;
        slotDone_.notify_all();
        if (!connection || slot->state != PipeInstanceSlot::State::Listening) {
            return; // the client is gone already, or the instance was closed meanwhile
        }
        if (slot->readMode != readMode) {
            uint32_t ignored = kErrorSuccess;
            connection->SetReadMode(slot->readMode, &ignored); // changed meanwhile
        }
        std::atomic_store(&slot->connection, std::move(connection));
        slot->state = PipeInstanceSlot::State::Connected;
        if (slot->onConnected) {
            notice = std::move(slot->onConnected);
            slot->onConnected = nullptr;
            slot->notifying = true;
        }
        if (slot->inConnect) {
            wake = slot->wakeFd.Get();
        }
    }
    // Woken once the lock is free: an instance woken under it would only wake to wait for the lock. It finds
    // the state under the lock; the eventfd stays valid with the slot held here. A Connect that comes later
    // finds the state at once.
    if (wake >= 0) {
        SignalEventFd(wake);
    }
    if (notice) {
        try {
            notice();
        } catch (...) {
            OutputDebugLine("[pipes] \"" + name_ + "\": a connect notice failed");
        }
        notice = nullptr; // what it holds goes before Close may return
        std::lock_guard<std::mutex> lock(mutex_);
        slot->notifying = false;
        slotDone_.notify_all();
    }
}

PipeEndpoint::RequestState PipeEndpoint::ReadRequest(PendingClient* client, std::vector<WaitingClient>* waiting) {
    for (;;) {
        ssize_t n = ::recv(client->fd.Get(), client->request + client->received,
                           sizeof(client->request) - client->received, MSG_DONTWAIT);
        if (n > 0) {
            client->received += static_cast<size_t>(n);
            if (client->received == sizeof(client->request)) {
                break;
            }
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return RequestState::Incomplete;
        }
        return RequestState::Done; // gone before it asked
    }
    PipeRequest request;
    if (!DecodePipeRequest(client->request, &request)) {
        OutputDebugLine("[pipes] \"" + name_ + "\": dropped a client that is not a pipe client (" +
                        PeerText(client->peer) + ")");
        return RequestState::Done;
    }
    if (request.request == kPipeRequestOpen) {
        AnswerOpen(std::move(client->fd), client->peer);
        return RequestState::Done;
    }
    if (request.request != kPipeRequestWait) {
        return RequestState::Done;
    }
    if (AnyListening()) {
        SendHello(client->fd.Get(), kErrorSuccess);
        return RequestState::Done;
    }
    WaitingClient waiter;
    waiter.fd = std::move(client->fd);
    uint32_t timeoutMs = request.timeoutMs == kPipeWaitDefault ? defaultTimeoutMs_ : request.timeoutMs;
    waiter.limited = timeoutMs != kInfinite;
    waiter.deadline = Clock::now() + std::chrono::milliseconds(waiter.limited ? timeoutMs : 0);
    waiting->push_back(std::move(waiter));
    return RequestState::Waiting;
}

void PipeEndpoint::AcceptNew(std::vector<PendingClient>* pending, std::vector<WaitingClient>* waiting) {
    for (;;) {
        UniqueFd fd(::accept4(listenFd_.Get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!fd.Valid()) {
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                OutputDebugLine("[pipes] accept on \"" + location_.path + "\" failed: " + std::strerror(errno));
            }
            return;
        }
        if (pending->size() + waiting->size() >= kMaxClientsInFlight) {
            continue; // dropped: the client reads the end and reports the pipe gone
        }
        PendingClient client;
        client.fd = std::move(fd);
        client.peer = ReadPeerCredentials(client.fd.Get());
        client.deadline = Clock::now() + kRequestTimeout;
        // The request is usually there already: answer without another round through poll.
        if (ReadRequest(&client, waiting) == RequestState::Incomplete) {
            pending->push_back(std::move(client));
        }
        // One client a round: more that are queued make the next poll return at once, and the usual single
        // client costs no accept that finds nothing.
        return;
    }
}

void PipeEndpoint::AcceptorMain() {
    // The loop ends only when the endpoint shuts or cannot wait any more. A failure in it (memory) drops the
    // clients it was answering, who read the end; after a pause it serves the pipe again.
    while (!stopping_) {
        try {
            AcceptorLoop();
            return;
        } catch (const std::exception& e) {
            OutputDebugParts("[pipes] the acceptor of \"", name_, "\" failed: ", e.what());
        } catch (...) {
            OutputDebugParts("[pipes] the acceptor of \"", name_, "\" failed");
        }
        waitingClients_.store(0);
        pollfd wake{acceptorWakeFd_.Get(), POLLIN, 0};
        ::poll(&wake, 1, static_cast<int>(kAcceptorRestartPause.count()));
    }
}

void PipeEndpoint::AcceptorLoop() {
    std::vector<PendingClient> pending;
    std::vector<WaitingClient> waiting;
    std::vector<pollfd> fds;
    while (!stopping_) {
        Clock::time_point now = Clock::now();
        int timeoutMs = -1;
        auto consider = [&](Clock::time_point when) {
            int ms = MillisecondsUntil(when, now);
            timeoutMs = timeoutMs < 0 ? ms : std::min(timeoutMs, ms);
        };
        for (const PendingClient& client : pending) {
            consider(client.deadline);
        }
        for (const WaitingClient& client : waiting) {
            if (client.limited) {
                consider(client.deadline);
            }
        }
        fds.clear();
        fds.push_back({acceptorWakeFd_.Get(), POLLIN, 0});
        fds.push_back({listenFd_.Get(), POLLIN, 0});
        for (const PendingClient& client : pending) {
            fds.push_back({client.fd.Get(), POLLIN, 0});
        }
        for (const WaitingClient& client : waiting) {
            fds.push_back({client.fd.Get(), POLLIN, 0}); // readable only when the client gave up (or misbehaves)
        }
        const size_t firstPending = 2;
        const size_t firstWaiting = firstPending + pending.size();
        const size_t polledWaiting = waiting.size();
        int result = PollWithHandles(fds.data(), fds.size(), {}, timeoutMs);
        if (result == kPollError) {
            OutputDebugLine("[pipes] the acceptor of \"" + name_ + "\" cannot wait: " + std::strerror(errno));
            break;
        }
        if (stopping_) {
            break;
        }
        auto ready = [&](size_t index) { return result == kPollFdReady && fds[index].revents != 0; };
        if (ready(0)) {
            DrainEventFd(acceptorWakeFd_.Get());
        }
        now = Clock::now();
        std::vector<PendingClient> stillPending;
        for (size_t i = 0; i < pending.size(); ++i) {
            PendingClient& client = pending[i];
            if (ready(firstPending + i)) {
                if (ReadRequest(&client, &waiting) != RequestState::Incomplete) {
                    continue;
                }
            } else if (client.deadline <= now) {
                continue; // silent too long: dropped
            }
            stillPending.push_back(std::move(client));
        }
        pending = std::move(stillPending);
        // Clients that ReadRequest just added to waiting come after the polled ones.
        std::vector<WaitingClient> stillWaiting;
        for (size_t i = 0; i < waiting.size(); ++i) {
            WaitingClient& client = waiting[i];
            if (i < polledWaiting && ready(firstWaiting + i)) {
                continue; // the client gave up
            }
            if (client.limited && client.deadline <= now) {
                SendHello(client.fd.Get(), kErrorSemTimeout);
                continue;
            }
            stillWaiting.push_back(std::move(client));
        }
        waiting = std::move(stillWaiting);
        if (ready(1)) {
            AcceptNew(&pending, &waiting);
        }
        waitingClients_.store(waiting.size());
        if (!waiting.empty() && AnyListening()) {
            for (WaitingClient& client : waiting) {
                SendHello(client.fd.Get(), kErrorSuccess);
            }
            waiting.clear();
            waitingClients_.store(0);
        }
    }
}

} // namespace platform
