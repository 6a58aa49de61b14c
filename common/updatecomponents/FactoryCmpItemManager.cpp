/*
 * Builds entries behind the interface, so callers need not know the concrete class, and turns a
 * failed allocation into null.
 */
#include "updatecomponents/FactoryCmpItemManager.h"

#include "updatecomponents/CmpItemManager.h"

#include <new>
#include <utility>

namespace quillon {

std::unique_ptr<ICmpItemManager> FactoryCmpItemManager::Build(std::string type, std::string target,
                                                              std::string criticity, std::string sha1,
                                                              std::string version, std::string file,
                                                              std::string changelog) {
    // Covers the allocation of the record only. Arguments are copied into the parameters before
    // the try is entered, so a failure there still reaches the caller as an exception.
    try {
        return std::make_unique<CmpItemManager>(std::move(type), std::move(target), std::move(criticity),
                                                std::move(sha1), std::move(version), std::move(file),
                                                std::move(changelog));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace quillon
