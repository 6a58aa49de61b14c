/*
 * Builds the pipe client once the length of the full pipe name is checked; null means a name that
 * is too long or no memory for the object.
 */
#include "FactoryQLComCSU.h"

#include "QLComCSU.h"

#include <new>

namespace swupdcheck {

std::unique_ptr<IQLComCSU> FactoryQLComCSU::Build(ILogger* logger, const std::string& suffix) {
    if (logger != nullptr) {
        logger->Log(u"[%s] Building QLComCSU {%s}", u"INFO   ", u"FactoryQLComCSU::Build");
    }
    // The constructor joins the name without a limit of its own; exactly 511 characters still
    // pass.
    if (std::string(kSwUpdPipeBaseName).size() + suffix.size() > kMaxPipeNameLength) {
        return nullptr;
    }
    return std::unique_ptr<IQLComCSU>(new (std::nothrow) QLComCSU(logger, suffix));
}

} // namespace swupdcheck
