#pragma once
#include "ExtCom/IExtComManager.h"
#include "Logger/ILogger.h"
#include "centrepipes/PipeNames.h"

#include <memory>
#include <string>

namespace quillon {

constexpr const char16_t* kExtComPipePrefix = centrepipes::kExtComPipePrefixW;

class FactoryExtComManager {
public:
    // A new broker for the wide pipe name; null when memory runs out.
    static std::unique_ptr<IExtComManager> Build(ILogger* logger, const std::u16string& pipeName);
};

} // namespace quillon
