#pragma once
// What one process owns of a pipe name: the flock that proves the name is served here, the listening socket,
// the acceptor thread that answers every connecting client, and the server instances it hands clients to.
#include "PipeConnection.h"
#include "PipeName.h"

#include "platform/NamedPipeTypes.h"
#include "platform/UniqueFd.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {

// The state of one server instance that the acceptor shares. Every field is guarded by the endpoint's mutex;
// the connection is also stored and loaded atomically (std::atomic_store / std::atomic_load), so that reads
// and writes on a connected instance find it without the mutex that all instances of the name share.
struct PipeInstanceSlot {
    // Listening: new, or made so again by Connect or ConnectNotify; the acceptor hands clients only to such an
    // instance. Disconnected: its client was dropped; clients find it busy until its server connects again.
    enum class State { Listening, Connected, Disconnected, Closed };
    State state = State::Listening;
    bool inConnect = false; // a Connect call waits on wakeFd
    PipeReadMode readMode = PipeReadMode::Byte;
    std::shared_ptr<PipeConnection> connection; // set exactly while the state is Connected
    // eventfd, made by the first Connect that waits; written when a client is handed over to a waiting
    // Connect or the instance is closed
    UniqueFd wakeFd;
    std::function<void()> onConnected; // the notice of ConnectNotify, until the acceptor takes it
    bool notifying = false;            // the acceptor is calling the notice (outside the mutex)
    bool handing = false;              // the acceptor is sending a client's hello to hand it to this instance
};

class PipeEndpoint {
public:
    // Adds a server instance for the pipe at location. The first instance of a name in this process creates
    // the endpoint: takes the name's lock (kErrorAccessDenied when another process holds it), removes a
    // socket file left by a server that died, binds and listens, starts the acceptor. Later instances must
    // ask for the same type (else kErrorAccessDenied) and stay within the first one's instance count (else
    // kErrorPipeBusy). Null with *error on failure; else *endpoint is the endpoint. Thread-safe.
    static std::shared_ptr<PipeInstanceSlot> AddInstance(const std::string& name, const PipeLocation& location,
                                                         const PipeServerOptions& options,
                                                         std::shared_ptr<PipeEndpoint>* endpoint, uint32_t* error);

    // Removes a closed instance. The last one shuts the endpoint: the acceptor stops, the socket file and the
    // lock go, and clients find the pipe absent. Thread-safe.
    static void RemoveInstance(const std::shared_ptr<PipeEndpoint>& endpoint,
                               const std::shared_ptr<PipeInstanceSlot>& slot);

    ~PipeEndpoint();
    PipeEndpoint(const PipeEndpoint&) = delete;
    PipeEndpoint& operator=(const PipeEndpoint&) = delete;

    // Guards every PipeInstanceSlot of this endpoint.
    std::mutex& Mutex() { return mutex_; }

    // Waits, holding lock on Mutex(), while the acceptor hands a client to slot (so that a call made after
    // the client's open returned finds it connected) and, with notice, while it calls slot's notice. Returns
    // at once on the acceptor's own thread (a notice).
    void AwaitSlotNoLock(std::unique_lock<std::mutex>& lock, PipeInstanceSlot& slot, bool notice);

    // Wakes the acceptor (a new instance, shutdown).
    void WakeAcceptor();
    // Tells the acceptor that an instance listens (again), so that clients waiting for one are answered: a
    // wake only when such clients are there. Call after the instance was made listening under Mutex().
    void InstanceListening();

    PipeType Type() const { return type_; }

private:
    PipeEndpoint(const std::string& name, const PipeLocation& location, const PipeServerOptions& options);
    bool Start(uint32_t* error);
    void Shutdown();

    struct PendingClient;
    struct WaitingClient;
    enum class RequestState { Incomplete, Done, Waiting };

    void AcceptorMain();
    void AcceptorLoop();
    void AcceptNew(std::vector<PendingClient>* pending, std::vector<WaitingClient>* waiting);
    RequestState ReadRequest(PendingClient* client, std::vector<WaitingClient>* waiting);
    void AnswerOpen(UniqueFd fd, const PeerCredentials& peer);
    bool AllowedNoLock(const PeerCredentials& peer) const;
    std::shared_ptr<PipeInstanceSlot> ListeningSlotNoLock() const;
    bool AnyListening();
    bool SendHello(int fd, uint32_t result);

    const std::string name_;
    const PipeLocation location_;
    const PipeType type_;
    const PipeAccess access_;
    const uint32_t maxInstances_;
    const uint32_t defaultTimeoutMs_;
    const uint32_t serverUid_;
    const uint32_t serverPid_;

    std::string lockPath_;
    UniqueFd lockFd_;
    UniqueFd listenFd_;
    UniqueFd acceptorWakeFd_;
    std::atomic<bool> stopping_{false};
    // Clients the acceptor keeps waiting for a listening instance, as it last counted them (stored before it
    // looks for a listening instance, so an instance made listening after that look sees the count).
    std::atomic<size_t> waitingClients_{0};
    std::thread acceptor_;
    bool shut_ = false; // guarded by the registry's lock

    std::mutex mutex_;
    std::condition_variable slotDone_;                     // a hand-over or a notice call is over (with mutex_)
    std::vector<std::shared_ptr<PipeInstanceSlot>> slots_; // in creation order
};

// Writes and drains the eventfds that wake waits of this module.
void SignalEventFd(int fd);
void DrainEventFd(int fd);

} // namespace platform
