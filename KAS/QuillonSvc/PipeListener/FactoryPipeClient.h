#pragma once
#include "Logger/ILogger.h"
#include "PipeListener/IPipeClient.h"
#include "PipeListener/IPipeClientEvent.h"

#include <memory>
#include <string>

namespace quillon {

class FactoryPipeClient {
public:
    // A new, not yet started client of the wide pipe name; null when memory runs out.
    static std::unique_ptr<IPipeClient> Build(ILogger* logger, IPipeClientEvent* owner, const std::u16string& pipeName);
};

} // namespace quillon
