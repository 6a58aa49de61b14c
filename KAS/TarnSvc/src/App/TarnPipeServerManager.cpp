/*
 * Serves clients over a named pipe with one listener per client: when a client connects, the next
 * listener is created and the connected one gets a session of its own. instances_ maps each
 * listener to its session, owned_ keeps the listeners alive, and cleanup_ holds finished ones
 * until the reaper thread destroys them; instanceMutex_ guards all three. Listener callbacks
 * compete with Stop for these maps, and stopping_ decides whether a disconnection or Stop clears
 * up an instance.
 */
#include "TarnPipeServerManager.h"

#include "App/PipeListener.h"
#include "../../Include/PrintLog.h"
#include "TarnKeys.h"
#include "TarnPipeServerConnectionSupervisor.h"

#include "platform/NamedPipe.h"
#include "platform/Waitable.h"

#include <chrono>
#include <thread>

namespace Tarn {

namespace {
constexpr const char* kPipePrefix = "\\\\.\\pipe\\";
// How long an instance thread waits between tries for the instance mutex that Stop may hold.
constexpr auto kLockRetry = std::chrono::milliseconds(10);
} // namespace

TarnPipeServerManager::TarnPipeServerManager(ITransversalContextProvider* registry, const ConfigList& names,
                                             const ConfigList& values)
    : registry_(registry), names_(names), values_(values), reapStop_(platform::Event::CreateUnnamed(true, false)),
      reapWork_(platform::Event::CreateUnnamed(false, false)), reaper_("TarnPipeReaper") {
    // Without a server address pipeName_ stays empty and Start refuses to run. Address "tarn" with
    // unique ID "7" gives \\.\pipe\tarn7.
    const std::string* address = FindConfigValue(names_, values_, kKeyServerAddress);
    if (address != nullptr && !address->empty()) {
        pipeName_ = kPipePrefix + *address + ConfigText(names_, values_, kKeyUniqueId, "");
    }
    // The instance time-out is handed over as text; one that does not parse means "without limit".
    int32_t timeout = 0;
    instanceShutdownTimeout_ =
        ParseConfigInt32(ConfigText(names_, values_, kKeyShutdownTimeout, kDefaultShutdownTimeout), &timeout) ? timeout
                                                                                                              : 0;
    sessionConfig_ = PipeSessionConfig::FromLists(names_, values_);
}

TarnPipeServerManager::~TarnPipeServerManager() {
    Stop();
}

bool TarnPipeServerManager::Start() {
    std::lock_guard<std::mutex> state(stateMutex_);
    if (state_.load() == kStateRunning) {
        return true;
    }
    state_.store(kStateReady);
    std::string socketPath;
    if (pipeName_.empty() || !platform::PipeSocketPath(pipeName_, &socketPath)) {
        PrintLog(kLogError, u"[ThreadID: %d] [TarnPipeServerManager] [Start] [no valid pipe name: \"%S\"]",
                 CurrentThreadId(), pipeName_);
        return false;
    }
    {
        std::lock_guard<std::mutex> flag(stopFlagMutex_);
        stopping_ = false;
    }
    // An earlier Stop may have left this event set, and the new reaper would then return from its
    // first wait.
    reapStop_->Reset();
    if (!reaper_.Start([this] { ReapInstances(); })) {
        return false;
    }
    // Must precede CreateListener, which gets the instance mutex only while the state is running.
    state_.store(kStateRunning);
    if (!CreateListener()) {
        state_.store(kStateReady);
        reapStop_->Set();
        reaper_.Join();
        std::lock_guard<std::mutex> lock(instanceMutex_);
        instances_.clear();
        owned_.clear();
        cleanup_.clear();
        return false;
    }
    return true;
}

void TarnPipeServerManager::Stop() {
    std::lock_guard<std::mutex> state(stateMutex_);
    if (state_.load() != kStateRunning) {
        return;
    }
    {
        std::lock_guard<std::mutex> flag(stopFlagMutex_);
        stopping_ = true; // from now on a disconnection leaves the instance to this call
    }
    // The reaper takes instanceMutex_ itself, so it is joined before that mutex is locked here;
    // the other way round, both could wait for ever.
    reapStop_->Set();
    reaper_.Join();
    std::lock_guard<std::mutex> lock(instanceMutex_);
    // Set while the mutex is held: instance threads retrying in LockInstancesWhileRunning see it
    // and give up, so the joins below can finish.
    state_.store(kStateReady);
    for (auto& entry : instances_) {
        entry.first->Stop(); // a session blocked on its instance returns at once
        entry.second.reset();
        entry.first->Terminate();
    }
    instances_.clear();
    owned_.clear();
    cleanup_.clear();
}

bool TarnPipeServerManager::IsStarted() {
    std::lock_guard<std::mutex> state(stateMutex_);
    return state_.load() == kStateRunning;
}

std::string TarnPipeServerManager::GetParam(const std::string& name) {
    std::lock_guard<std::mutex> state(stateMutex_);
    return ConfigText(names_, values_, name, "");
}

bool TarnPipeServerManager::SetParam(const std::string&, const std::string&) {
    return false;
}

// True means the lock is held and the server still runs; false means the lock is not held. state_
// is read without stateMutex_ because Stop keeps that mutex for its whole run.
bool TarnPipeServerManager::LockInstancesWhileRunning(std::unique_lock<std::mutex>& lock) {
    // Stop holds the instance mutex while it joins the instance threads, so an instance thread never blocks
    // on it: it tries, and gives up as soon as the server no longer runs.
    while (!lock.try_lock()) {
        if (state_.load() != kStateRunning) {
            return false;
        }
        std::this_thread::sleep_for(kLockRetry);
    }
    if (state_.load() != kStateRunning) {
        lock.unlock();
        return false;
    }
    return true;
}

bool TarnPipeServerManager::CreateListener() {
    std::unique_lock<std::mutex> lock(instanceMutex_, std::defer_lock);
    if (!LockInstancesWhileRunning(lock)) {
        return false;
    }
    auto listener = std::make_unique<PipeListener>(pipeName_, instanceShutdownTimeout_, this);
    IPipeListener* key = listener.get();
    // Started with the instance mutex held, so that a callback from the new instance cannot look
    // it up before it is in the map.
    if (!listener->Start()) {
        return false;
    }
    instances_.emplace(key, nullptr);
    owned_.emplace(key, std::move(listener));
    return true;
}

// Failing to add a listener because the server is stopping is no error; only a failure while it
// runs returns false.
bool TarnPipeServerManager::OnClientConnected(IPipeListener*) {
    if (!CreateListener() && state_.load() == kStateRunning) {
        PrintLog(kLogError,
                 u"[ThreadID: %d] [TarnPipeServerManager] [OnClientConnected] [cannot create the next instance]",
                 CurrentThreadId());
        return false;
    }
    return true;
}

void TarnPipeServerManager::OnClientSessionStart(IPipeListener* instance) {
    auto session = std::make_unique<TarnPipeServerConnectionSupervisor>(registry_, instance, sessionConfig_);
    std::unique_lock<std::mutex> lock(instanceMutex_, std::defer_lock);
    if (!LockInstancesWhileRunning(lock)) {
        return;
    }
    auto found = instances_.find(instance);
    if (found == instances_.end()) {
        return;
    }
    // Started and stored under one lock, so a disconnection finds either no session or a started
    // one. After a failure the entry keeps its null session until the instance is disconnected or
    // Stop clears it.
    if (!session->Start()) {
        PrintLog(kLogError, u"[ThreadID: %d] [TarnPipeServerManager] [OnClientSessionStart] [cannot start session]",
                 CurrentThreadId());
        instance->Stop();
        return;
    }
    found->second = std::move(session);
}

void TarnPipeServerManager::OnClientDisconnected(IPipeListener* instance) {
    // Held to the end, session join included, so that Stop cannot set stopping_ and begin its own
    // clearing halfway through.
    std::lock_guard<std::mutex> flag(stopFlagMutex_);
    if (stopping_) {
        return;
    }
    std::unique_ptr<ITarnPipeServerConnectionSupervisor> session;
    {
        std::lock_guard<std::mutex> lock(instanceMutex_);
        auto found = instances_.find(instance);
        if (found == instances_.end()) {
            return;
        }
        session = std::move(found->second);
        instances_.erase(found);
        auto owned = owned_.find(instance);
        if (owned != owned_.end()) {
            // The callback runs on the instance's own thread, which cannot join itself, so the
            // listener is handed to the reaper.
            cleanup_.push_back(std::move(owned->second));
            owned_.erase(owned);
        }
    }
    // The session ends on its own once its instance is closed; this joins it.
    session.reset();
    reapWork_->Set();
}

void TarnPipeServerManager::ReapInstances() {
    for (;;) {
        const uint32_t woke = platform::WaitForAny({reapStop_.get(), reapWork_.get()}, platform::kInfinite);
        // Index 1 is reapWork_. The stop event or a failed wait ends the thread, and what is left
        // in cleanup_ is cleared by Stop.
        if (woke != platform::kWaitObject0 + 1) {
            return;
        }
        std::vector<std::unique_ptr<IPipeListener>> done;
        {
            std::lock_guard<std::mutex> lock(instanceMutex_);
            // Takes everything queued, so several disconnections behind one signal are all served,
            // and the joins happen with the mutex free.
            done.swap(cleanup_);
        }
        done.clear(); // joins each instance thread, which has returned or is returning from its callback
    }
}

} // namespace Tarn
