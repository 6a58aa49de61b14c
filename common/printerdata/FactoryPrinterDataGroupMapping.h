#pragma once
#include "IPrinterDataGroupMapping.h"

#include <memory>

namespace printerdata {

class FactoryPrinterDataGroupMapping {
public:
    // A new mapping (not yet initialised) for group bit 1, 2, 4, 8 or 16; null for any other bit.
    static std::unique_ptr<IPrinterDataGroupMapping> Build(int groupBit);
};

} // namespace printerdata
