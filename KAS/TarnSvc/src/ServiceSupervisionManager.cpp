/*
 * Constructs the manager from the two configuration lists, with null for a failed allocation, and
 * an Initialize that always succeeds.
 */
#include "ServiceSupervisionManager.h"

#include <new>

namespace Tarn {

std::unique_ptr<IServiceSupervisionManager> ServiceSupervisionManager::Create(const ConfigList& names, const ConfigList& values) {
    return std::unique_ptr<IServiceSupervisionManager>(new (std::nothrow) ServiceSupervisionManager(names, values));
}

bool ServiceSupervisionManager::Initialize() { return true; }

} // namespace Tarn
