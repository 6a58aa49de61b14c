/*
 * Builds the concrete buffer behind its interface, using non-throwing new for a null result.
 */
#include "FactoryQLUISettingsSync.h"

#include "QLUISettingsSync.h"

#include <new>

namespace uisettings {

std::unique_ptr<IQLUISettingsSync> FactoryQLUISettingsSync::Build() {
    return std::unique_ptr<IQLUISettingsSync>(new (std::nothrow) QLUISettingsSync());
}

} // namespace uisettings
