#pragma once
#include "BidiCom/IBidiCom.h"

#include <memory>

namespace quillon {

class ILogger;
class IStatusReaderManager;
class PrinterInstance;

// Communication types of FactoryBidiComManager::Build.
constexpr int32_t kBidiComLowLayer = 1;       // a bare LowComLayer (status reader, status manager)
constexpr int32_t kBidiComSessionManager = 2; // a ComSessionManager over a new LowComLayer

class FactoryBidiComManager {
public:
    // Builds the printer communication of the given type for the printer (not owned, must outlive the result).
    // statusReader (type 2 only, not owned, must outlive the result) is the printer's status reader. Null for
    // other types, for type 2 without a status reader, or when memory runs out.
    static std::unique_ptr<IBidiCom> Build(int32_t type, PrinterInstance* printer, ILogger* logger,
                                           IStatusReaderManager* statusReader = nullptr);
};

} // namespace quillon
