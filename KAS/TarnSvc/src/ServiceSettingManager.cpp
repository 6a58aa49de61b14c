/*
 * Builds the manager from names and values, or returns null when its allocation fails; Initialize
 * always reports success.
 */
#include "ServiceSettingManager.h"

#include <new>

namespace Tarn {

std::unique_ptr<IServiceSettingManager> ServiceSettingManager::Create(const ConfigList& names, const ConfigList& values) {
    return std::unique_ptr<IServiceSettingManager>(new (std::nothrow) ServiceSettingManager(names, values));
}

bool ServiceSettingManager::Initialize() { return true; }

} // namespace Tarn
