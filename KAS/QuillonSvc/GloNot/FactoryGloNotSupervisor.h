#pragma once
#include "AppParam/IAppParamManager.h"
#include "GloNot/IGloNotSupervisor.h"
#include "PipeListener/IComFlowSupervisor.h"

#include <memory>

namespace quillon {

class FactoryGloNotSupervisor {
public:
    // A new component using the service's global logger and the parameters manager (not owned; it outlives
    // the component), its internal listener's flows made by build; null when memory runs out. The caller
    // owns it.
    static std::unique_ptr<IGloNotSupervisor> Build(IAppParamManager* params, ComFlowBuilder build);
};

} // namespace quillon
