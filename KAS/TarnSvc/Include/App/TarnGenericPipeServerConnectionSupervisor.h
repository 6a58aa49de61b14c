#pragma once
// The base of a pipe client session: its instance, the registry and the session settings; the derived class
// supplies the thread body.
#include "ConfigurationList.h"
#include "../GenericThreadManager.h"
#include "IPipeListener.h"
#include "ITarnPipeServerConnectionSupervisor.h"

#include <cstddef>
#include <cstdint>

namespace Tarn {

class ITransversalContextProvider;

// The settings of every session of one server, read once from the configuration lists.
struct PipeSessionConfig {
    uint32_t receiveBufferSize = 1024;  // bytes a read asks for; at least 1
    int32_t shutdownTimeoutMs = 0;      // join time-out of the session thread; 0 without limit
    bool logRequest = false;            // "TarnService.logrequest" is exactly "true"
    uint32_t maxRequestSize = 16777216; // a longer request is refused and the session ends
    // The longest answer one pipe message carries (not read from the lists; smaller in tests): a longer one is
    // replaced by an error answer.
    size_t maxAnswerSize = kPipeMessageMaxBytes;

    static PipeSessionConfig FromLists(const ConfigList& names, const ConfigList& values);
};

class TarnGenericPipeServerConnectionSupervisor : public ITarnPipeServerConnectionSupervisor,
                                                  public GenericThreadManager {
public:
    // registry and instance are not owned and outlive the session.
    TarnGenericPipeServerConnectionSupervisor(ITransversalContextProvider* registry, IPipeListener* instance,
                                              const PipeSessionConfig& config);

    bool Start() override;

protected:
    ITransversalContextProvider* registry_;
    IPipeListener* instance_;
    PipeSessionConfig config_;
};

} // namespace Tarn
