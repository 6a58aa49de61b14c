#pragma once
// The parameter service's manager (see IServiceTarnManager). Readable keys: "TarnServerManager.tcpenabled"
// ("true" while the TCP server listens), "TarnServerManager.port", "TarnTcpServerConnectionSupervisor.receivetimeout",
// "TarnService.version" and "TarnService.requestlanguageversion". Settable keys: the first three; "tcpenabled"
// takes exactly "true" (start) or "false" (stop), the port and the time-out are taken only while the server is
// stopped and apply from its next start. Nothing is written back to the configuration file.
#include "IServiceTarnManager.h"

#include <memory>

namespace Tarn {

class ITransversalContextProvider;

class ServiceTarnManager : public IServiceTarnManager {
public:
    // A new manager on the registry (not owned); null when memory is exhausted.
    static std::unique_ptr<IServiceTarnManager> Create(ITransversalContextProvider* registry);

    bool Initialize() override;
    std::string GetParam(const std::string& key, std::string& value) override;
    std::string SetParam(const std::string& key, const std::string& data, bool callerLocal,
                         std::string& value) override;

private:
    explicit ServiceTarnManager(ITransversalContextProvider* registry) : registry_(registry) {}

    int initialised_ = 0;
    ITransversalContextProvider* registry_;
};

} // namespace Tarn
