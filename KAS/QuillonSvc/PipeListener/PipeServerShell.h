#pragma once
// The listener shell of the centre's pipe servers: one listener always waits for the next client, every live
// listener is recorded with an entry of the server's own (its flow, its notification client, ...), and
// finished listeners are deleted by a clean-up worker, never on their own thread.
//
// Threads: the owner's (start, shut down); every listener's (the three callbacks); the clean-up worker's.
// Lock order: state lock before client lock. The callbacks take the client lock only by polling and give up
// once the server is shutting down (LockClients), because ShutDown holds it while it ends the listeners.
#include "Logger/ILogger.h"
#include "PipeListener/IPipeListener.h"
#include "PipeListener/IPipeListenerEvent.h"
#include "PipeListener/ListenerBookkeeping.h"
#include "PipeListener/PipeNames.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace quillon {

template <typename Entry> class PipeServerShell : public IPipeListenerEvent {
public:
    static constexpr int kStateCreated = 0;
    static constexpr int kStateServing = 1;
    static constexpr int kStateShuttingDown = 2;

    PipeServerShell(const PipeServerShell&) = delete;
    PipeServerShell& operator=(const PipeServerShell&) = delete;

    // The next instance listens while this client is served.
    void OnClientConnected(IPipeListener*) override { CreateListener(); }

protected:
    // logger may be null; the pipe name is cut to the platform's bound.
    PipeServerShell(ILogger* logger, const std::u16string& pipeName)
        : shellLogger_(logger), pipeName_(BoundedPipeName(pipeName)),
          cleanup_(std::make_unique<ListenerReaper>(clientLock_, finished_)) {}
    // The server's destructor calls ShutDown first: its entries may use what the server owns.
    ~PipeServerShell() override = default;

    // The entry recorded with a new listener; false when it cannot be made (the listener is then dropped).
    virtual bool MakeEntry(IPipeListener*, Entry*) { return true; }

    // One more listener on the pipe, recorded with its entry and started. 1 started; 0 while shutting down or
    // when the listener cannot be made or started.
    int CreateListener() {
        return StartRecordedListener(
            shellLogger_, this, pipeName_, clientLock_, serverState_, kStateShuttingDown, clients_,
            [this](IPipeListener* listener, Entry* entry) { return MakeEntry(listener, entry); });
    }

    bool StartCleanup() { return cleanup_->Start(); }
    void StopCleanup() { cleanup_->Stop(); }

    // Takes the client lock unless the server is shutting down (see LockUnlessShuttingDown); true with it held.
    bool LockClients() { return LockUnlessShuttingDown(clientLock_, serverState_, kStateShuttingDown); }

    // Hands the live entry of listener to update(entry) under the client lock (taken as LockClients does).
    // False when the server is shutting down or the listener is not live.
    template <typename Update> bool UpdateClient(IPipeListener* listener, Update update) {
        if (!LockClients()) {
            return false;
        }
        std::lock_guard<std::mutex> guard(clientLock_, std::adopt_lock);
        auto found = clients_.find(listener);
        if (found == clients_.end()) {
            return false;
        }
        update(found->second);
        return true;
    }

    // A listener's disconnection: its entry leaves the live ones (moved to *entry when given) and the listener
    // is queued for the clean-up worker. False, with nothing done, once the server is shutting down.
    bool FinishClient(IPipeListener* listener, Entry* entry) {
        {
            std::lock_guard<std::mutex> stateGuard(stateLock_);
            if (serverState_.load() == kStateShuttingDown) {
                return false;
            }
            std::lock_guard<std::mutex> guard(clientLock_);
            auto found = clients_.find(listener);
            if (found != clients_.end()) {
                if (entry != nullptr) {
                    *entry = std::move(found->second);
                }
                clients_.erase(found);
            }
            finished_.push_back(listener);
        }
        // Outside the locks: the clean-up worker takes the client lock once woken. Should the server shut down
        // meanwhile, it deletes the finished listeners itself, and waits for this listener's thread first.
        cleanup_->Wake();
        return true;
    }

    // Marks the server as shutting down (false, with nothing done, when it already was), stops the clean-up
    // worker, then, under the client lock, hands every live listener and its entry to release(listener,
    // entry), which ends and deletes the listener (and whatever the entry owns), and deletes the finished
    // listeners. Nothing is called back afterwards.
    template <typename Release> bool ShutDown(Release release) {
        {
            std::lock_guard<std::mutex> stateGuard(stateLock_);
            if (serverState_.load() == kStateShuttingDown) {
                return false;
            }
            serverState_ = kStateShuttingDown;
        }
        cleanup_->Stop();
        std::lock_guard<std::mutex> guard(clientLock_);
        for (auto& client : clients_) {
            release(client.first, client.second);
        }
        clients_.clear();
        DeleteListeners(finished_);
        return true;
    }

    std::atomic<int> serverState_{kStateCreated};
    // Every live listener with its entry; guarded by clientLock_.
    std::map<IPipeListener*, Entry> clients_;
    std::mutex clientLock_;

private:
    ILogger* shellLogger_;
    std::u16string pipeName_;
    std::vector<IPipeListener*> finished_;
    std::mutex stateLock_;
    std::unique_ptr<ListenerReaper> cleanup_;
};

} // namespace quillon
