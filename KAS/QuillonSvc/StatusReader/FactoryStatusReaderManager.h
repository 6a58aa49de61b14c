#pragma once
#include "BidiCom/IStatusReaderManager.h"

#include <memory>

namespace quillon {

class IAppParamManager;
class ILogger;

class FactoryStatusReaderManager {
public:
    // A new status reader (not initialized); null when it cannot be made. logger and parameters may be null and
    // must outlive the reader.
    static std::unique_ptr<IStatusReaderManager> Build(ILogger* logger, IAppParamManager* parameters);
};

} // namespace quillon
