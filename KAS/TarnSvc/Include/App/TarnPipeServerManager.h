#pragma once
// The named-pipe request server: keeps one instance of "\\.\pipe\<serveraddress><uniqueid>" listening for the
// next client, gives every connected instance a session, and disposes of instances whose client has gone.
//
// Start fails (false) when "TarnServerManager.serveraddress" is empty or the name is not a valid pipe name:
// a server that nobody can reach never reports started. Instances are disposed of by a reaper thread that
// wakes only when an instance has closed. All operations are thread-safe.
#include "ITarnServerManager.h"
#include "App/IPipeListenerEvent.h"
#include "TarnGenericPipeServerConnectionSupervisor.h"

#include "platform/Event.h"
#include "platform/Thread.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace Tarn {

class TarnPipeServerManager : public ITarnServerManager, public IPipeListenerEvent {
public:
    static constexpr int kStateCreated = 0;
    static constexpr int kStateReady = 1;
    static constexpr int kStateRunning = 2;

    TarnPipeServerManager(ITransversalContextProvider* registry, const ConfigList& names, const ConfigList& values);
    ~TarnPipeServerManager() override;

    bool Start() override;
    void Stop() override;
    bool IsStarted() override;
    // The value of the first equal name of the configuration lists; empty when there is none.
    std::string GetParam(const std::string& name) override;
    // Nothing can be changed: always false.
    bool SetParam(const std::string& name, const std::string& value) override;

    bool OnClientConnected(IPipeListener* instance) override;
    void OnClientDisconnected(IPipeListener* instance) override;
    void OnClientSessionStart(IPipeListener* instance) override;

    // The whole pipe name the server serves ("\\.\pipe\" + address + unique id).
    const std::string& PipeName() const { return pipeName_; }

private:
    bool CreateListener();
    // Takes the instance mutex while the server runs; false once it is no longer running.
    bool LockInstancesWhileRunning(std::unique_lock<std::mutex>& lock);
    void ReapInstances();

    ITransversalContextProvider* registry_;
    const ConfigList names_;
    const ConfigList values_;
    std::string pipeName_;
    int instanceShutdownTimeout_ = 3000;
    PipeSessionConfig sessionConfig_;

    std::mutex stateMutex_; // held for the whole of Start, Stop, IsStarted, GetParam
    std::atomic<int> state_{kStateCreated};

    std::mutex stopFlagMutex_;
    bool stopping_ = false;

    std::mutex instanceMutex_; // guards instances_ and cleanup_
    std::map<IPipeListener*, std::unique_ptr<ITarnPipeServerConnectionSupervisor>> instances_;
    std::map<IPipeListener*, std::unique_ptr<IPipeListener>> owned_;
    std::vector<std::unique_ptr<IPipeListener>> cleanup_;

    std::unique_ptr<platform::Event> reapStop_;
    std::unique_ptr<platform::Event> reapWork_;
    platform::Thread reaper_;
};

} // namespace Tarn
