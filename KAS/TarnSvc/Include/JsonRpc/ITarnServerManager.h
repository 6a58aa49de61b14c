#pragma once
// A request server of the framework service: the named-pipe server ("pipe") or the TCP server ("tcp").
// Start, Stop, IsStarted, GetParam and SetParam are serialised by the server; they may be called from any
// thread (the service's main thread, a request thread of the parameter service).
#include "ConfigurationList.h"

#include <memory>
#include <string>

namespace Tarn {

class ITransversalContextProvider;

class ITarnServerManager {
public:
    // Stops a running server first (every connection ended and joined), then releases everything.
    virtual ~ITarnServerManager() = default;
    // True when the server is running afterwards. A configuration that cannot serve (no pipe name, a bad
    // address or port) gives false; a port that cannot be bound raises the socket layer's Poco exception.
    virtual bool Start() = 0;
    // Ends accepting and every connection; the server can be started again.
    virtual void Stop() = 0;
    virtual bool IsStarted() = 0;
    // The value of a parameter, empty when it has none.
    virtual std::string GetParam(const std::string& name) = 0;
    // Changes a parameter for the next start; false when refused.
    virtual bool SetParam(const std::string& name, const std::string& value) = 0;

    // A new server of the transport "tcp" or "pipe" over copies of the configuration lists, null for another
    // name. The registry (not owned) must outlive the server.
    static std::unique_ptr<ITarnServerManager> Create(const std::string& type, ITransversalContextProvider* registry,
                                                      const ConfigList& names, const ConfigList& values);
};

} // namespace Tarn
