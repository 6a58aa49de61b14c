#pragma once
#include "AppParam/IAppParamManager.h"
#include "ChkSwUpd/IChkSwUpdSupervisor.h"
#include "PipeListener/IComFlowSupervisor.h"

#include <memory>

namespace quillon {

class FactoryChkSwUpdSupervisor {
public:
    // A new component using the service's global logger and the parameters manager (not owned; it outlives
    // the component), its control pipe's flows made by build; null when memory runs out. The caller owns it.
    static std::unique_ptr<IChkSwUpdSupervisor> Build(IAppParamManager* params, ComFlowBuilder build);
};

} // namespace quillon
