#pragma once
#include "GloNot/IGloNotIntComListener.h"
#include "Logger/ILogger.h"
#include "PipeListener/IComFlowSupervisor.h"

#include <memory>
#include <string>

namespace quillon {

class FactoryGloNotIntComListener {
public:
    // A new internal listener pipe server for pipeName, each client's flow made by build; null when it
    // cannot be built. The caller owns it.
    static std::unique_ptr<IGloNotIntComListener> Build(ILogger* logger, const std::u16string& pipeName,
                                                        ComFlowBuilder build);
};

} // namespace quillon
