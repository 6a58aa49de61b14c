#pragma once
#include "StatusManager/IStatusManager.h"

#include <memory>

namespace quillon {

class IAppParamManager;
class ILogger;

class FactoryStatusManager {
public:
    // A new status manager (not initialized) or null when memory runs out. logger and parameters are not
    // owned, may be null, and must outlive the result.
    static std::unique_ptr<IStatusManager> Build(ILogger* logger, IAppParamManager* parameters);
};

} // namespace quillon
