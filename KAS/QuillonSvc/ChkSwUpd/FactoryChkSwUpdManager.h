#pragma once
#include "ChkSwUpd/IChkSwUpdManager.h"
#include "Logger/ILogger.h"

#include <memory>

namespace quillon {

class FactoryChkSwUpdManager {
public:
    // A new check manager in state 0 with the default retry delays; null when memory runs out. logger may be
    // null. The caller owns it.
    static std::unique_ptr<IChkSwUpdManager> Build(ILogger* logger);
};

} // namespace quillon
