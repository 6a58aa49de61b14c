#pragma once
#include "PipeListener/FactoryPipeListener.h"
#include "PipeListener/IPipeListener.h"

#include "platform/Thread.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace quillon {

class IPipeListener;

// Takes `lock` by polling (pauses growing from 50 us to 10 ms) so that a caller on a listener's thread never blocks
// against an owner whose destructor holds the lock while it terminates that listener. Returns true with `lock` held, or
// false without it once `state` reads `shuttingDownState` (checked again after the lock is taken).
bool LockUnlessShuttingDown(std::mutex& lock, const std::atomic<int>& state, int shuttingDownState);

// Builds one more listener of a pipe server on pipeName, reporting to owner, records it in clients with the
// value made by makeValue(listener, &value) (false: not enough memory), and starts it; all under lock, taken as
// LockUnlessShuttingDown does. 1 started; 0 while shutting down, when the listener or its value cannot be
// made, or when it does not start (a listener that never ran reports nothing: it is forgotten and deleted).
template <typename Value, typename MakeValue>
int StartRecordedListener(ILogger* logger, IPipeListenerEvent* owner, const std::u16string& pipeName, std::mutex& lock,
                          const std::atomic<int>& state, int shuttingDownState,
                          std::map<IPipeListener*, Value>& clients, MakeValue makeValue) {
    if (!LockUnlessShuttingDown(lock, state, shuttingDownState)) {
        return 0;
    }
    std::lock_guard<std::mutex> guard(lock, std::adopt_lock);
    std::unique_ptr<IPipeListener> listener = FactoryPipeListener::Build(logger, owner, pipeName);
    if (listener == nullptr) {
        return 0;
    }
    Value value{};
    if (!makeValue(listener.get(), &value)) {
        return 0;
    }
    clients[listener.get()] = std::move(value);
    if (listener->Start() != 1) {
        clients.erase(listener.get());
        return 0;
    }
    // Recorded and running: from here the clients' owner deletes it when its client is done.
    listener.release();
    return 1;
}

// Deletes every listener in `listeners` and empties it. The caller holds whatever lock guards the list.
void DeleteListeners(std::vector<IPipeListener*>& listeners);

// Takes the listeners of `finished` under `lock` and deletes them after releasing it, so that a listener's
// own thread, which may be waiting for `lock`, is joined without a deadlock.
void DeleteFinishedListeners(std::mutex& lock, std::vector<IPipeListener*>& finished);

// The clean-up worker of one pipe server: it deletes the server's finished listeners (kept in `finished`,
// guarded by `lock`) on a thread of its own, never on a listener's thread. It sleeps until `Wake` says that a
// listener was queued, so an idle server costs no wake-ups; once woken it gathers for 10 ms the listeners that
// finish meanwhile, so a stream of connections wakes it once a pause, not once a connection.
class ListenerReaper {
public:
    ListenerReaper(std::mutex& lock, std::vector<IPipeListener*>& finished);
    ~ListenerReaper();
    ListenerReaper(const ListenerReaper&) = delete;
    ListenerReaper& operator=(const ListenerReaper&) = delete;

    // Starts the worker; false when it is already running or its thread could not be started.
    bool Start();
    // Tells the worker that `finished` holds listeners to delete (deleted within about 10 ms). May be called
    // with `lock` held.
    void Wake();
    // Ends the worker and joins it, waiting for a clean-up in progress. Listeners still queued stay in
    // `finished`.
    void Stop();

private:
    void Run();

    std::mutex& lock_;
    std::vector<IPipeListener*>& finished_;
    std::mutex wakeLock_;
    std::condition_variable wake_;
    bool pending_ = false;
    bool stopping_ = false;
    bool started_ = false;
    platform::Thread thread_;
};

} // namespace quillon
