#pragma once
#include "AppParam/IAppParamManager.h"

#include <memory>

namespace quillon {

class FactoryAppParamManager {
public:
    // A new AppParamManager using the service's global logger; null when memory runs out. The caller owns it.
    static std::unique_ptr<IAppParamManager> Build();
};

} // namespace quillon
