#include "FactoryQLUISettingsSync.h"

#include "QLUISettingsSync.h"

#include <new>

namespace uisettings {

IQLUISettingsSync* FactoryQLUISettingsSync::Build() {
    return new (std::nothrow) QLUISettingsSync();
}

} // namespace uisettings
