#pragma once
#include "AppParam/IAppParamManager.h"
#include "Logger/ILogger.h"
#include "Notification/IGloNotExtComManager.h"

#include <memory>
#include <string>

namespace quillon {

class FactoryGloNotExtComManager {
public:
    // A new notification pipe server; null when memory runs out.
    static std::unique_ptr<IGloNotExtComManager> Build(ILogger* logger, const std::u16string& pipeName,
                                                       IAppParamManager* params);
};

} // namespace quillon
