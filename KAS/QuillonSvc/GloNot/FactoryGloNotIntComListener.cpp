/*
 * Makes the internal listener pipe server with the caller's flow builder, and turns a
 * std::exception thrown during construction into a null result.
 */
#include "GloNot/FactoryGloNotIntComListener.h"

#include "GloNot/GloNotIntComListener.h"

#include <exception>
#include <utility>

namespace quillon {

std::unique_ptr<IGloNotIntComListener>
FactoryGloNotIntComListener::Build(ILogger* logger, const std::u16string& pipeName, ComFlowBuilder build) {
    try {
        return std::make_unique<GloNotIntComListener>(logger, pipeName, std::move(build));
    } catch (const std::exception&) {
        return nullptr;
    }
}

} // namespace quillon
