/*
 * Creates the manager from the configuration lists, giving null if its memory cannot be had;
 * Initialize always succeeds.
 */
#include "ServicePrintManager.h"

#include <new>

namespace Tarn {

std::unique_ptr<IServicePrintManager> ServicePrintManager::Create(const ConfigList& names, const ConfigList& values) {
    return std::unique_ptr<IServicePrintManager>(new (std::nothrow) ServicePrintManager(names, values));
}

bool ServicePrintManager::Initialize() { return true; }

} // namespace Tarn
