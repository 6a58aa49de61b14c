#pragma once
#include "IQLUISettingsSync.h"

#include <memory>

namespace uisettings {

class FactoryQLUISettingsSync {
public:
    // A new, valid and empty buffer. Null only when memory runs out.
    static std::unique_ptr<IQLUISettingsSync> Build();
};

} // namespace uisettings
