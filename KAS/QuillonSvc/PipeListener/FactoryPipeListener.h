#pragma once
#include "Logger/ILogger.h"
#include "PipeListener/IPipeListener.h"
#include "PipeListener/IPipeListenerEvent.h"

#include <string>

namespace quillon {

class FactoryPipeListener {
public:
    // A new idle listener for the wide pipe name (owned by the caller); null when memory runs out.
    static IPipeListener* Build(ILogger* logger, IPipeListenerEvent* owner, const std::u16string& pipeName);
};

} // namespace quillon
