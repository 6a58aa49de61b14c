/*
 * Builds the control-pipe server behind its interface: the UTF-16 name is narrowed and build is
 * moved inside the try block, so a standard exception from the conversion, the allocation or the
 * constructor reaches the caller as null.
 */
#include "ChkSwUpd/FactoryChkSwUpdExtComManager.h"

#include "ChkSwUpd/ChkSwUpdExtComManager.h"
#include "Logger/LogLevel.h"
#include "Utility/TextUtility.h"

#include <new>
#include <utility>

namespace quillon {

std::unique_ptr<IChkSwUpdExtComManager>
FactoryChkSwUpdExtComManager::Build(ILogger* logger, const std::u16string& pipeName, ComFlowBuilder build) {
    if (logger != nullptr) {
        logger->Log(u"[%s] [FactoryChkSwUpdExtComManager] [Building] {%s}", kLevelInfo,
                    u"quillon::FactoryChkSwUpdExtComManager::Build");
    }
    try {
        return std::make_unique<ChkSwUpdExtComManager>(logger, utility::ToNarrowString(pipeName), std::move(build));
    } catch (const std::exception&) {
        return nullptr;
    }
}

} // namespace quillon
