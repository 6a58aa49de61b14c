#pragma once
#include "ChkSwUpd/IChkSwUpdExtComManager.h"
#include "Logger/ILogger.h"
#include "PipeListener/IComFlowSupervisor.h"

#include <memory>
#include <string>

namespace quillon {

class FactoryChkSwUpdExtComManager {
public:
    // A new control-pipe server in state 0 for the pipe name (UTF-16), its clients' flows made by build; null
    // when memory runs out. logger may be null. The caller owns it.
    static std::unique_ptr<IChkSwUpdExtComManager> Build(ILogger* logger, const std::u16string& pipeName,
                                                         ComFlowBuilder build);
};

} // namespace quillon
