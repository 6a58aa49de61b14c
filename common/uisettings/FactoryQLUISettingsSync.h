#pragma once
#include "IQLUISettingsSync.h"

namespace uisettings {

class FactoryQLUISettingsSync {
public:
    // A new, valid and empty buffer; the caller deletes it. Null only when memory runs out.
    static IQLUISettingsSync* Build();
};

} // namespace uisettings
