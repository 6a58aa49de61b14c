#pragma once
#include "AppParam/IAppParamManager.h"
#include "GloNot/IGloNotIntComNotifier.h"
#include "Logger/ILogger.h"

#include <memory>
#include <string>

namespace quillon {

class FactoryGloNotIntComNotifier {
public:
    // A new internal notifier pipe server for pipeName, its new-client event named after params' "AppUniqueID"
    // (params not owned; it outlives the server); null when it cannot be built. The caller owns it.
    static std::unique_ptr<IGloNotIntComNotifier> Build(ILogger* logger, const std::u16string& pipeName,
                                                        IAppParamManager* params);
};

} // namespace quillon
