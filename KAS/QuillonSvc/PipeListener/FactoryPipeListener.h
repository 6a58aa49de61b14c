#pragma once
#include "Logger/ILogger.h"
#include "PipeListener/IPipeListener.h"
#include "PipeListener/IPipeListenerEvent.h"

#include <memory>
#include <string>

namespace quillon {

class FactoryPipeListener {
public:
    // A new idle listener for the wide pipe name; null when memory runs out.
    static std::unique_ptr<IPipeListener> Build(ILogger* logger, IPipeListenerEvent* owner,
                                                const std::u16string& pipeName);
};

} // namespace quillon
