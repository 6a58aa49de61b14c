/*
 * Makes the internal notifier pipe server and turns a std::exception thrown during its
 * construction, event creation included, into a null result.
 */
#include "GloNot/FactoryGloNotIntComNotifier.h"

#include "GloNot/GloNotIntComNotifier.h"

#include <exception>

namespace quillon {

std::unique_ptr<IGloNotIntComNotifier>
FactoryGloNotIntComNotifier::Build(ILogger* logger, const std::u16string& pipeName, IAppParamManager* params) {
    try {
        return std::make_unique<GloNotIntComNotifier>(logger, pipeName, params);
    } catch (const std::exception&) {
        return nullptr;
    }
}

} // namespace quillon
