#pragma once
#include "IPrinterDataGroupMapping.h"

namespace printerdata {

class FactoryPrinterDataGroupMapping {
public:
    // A new mapping (not yet initialised) for group bit 1, 2, 4, 8 or 16; null for any other bit. The caller
    // deletes it.
    static IPrinterDataGroupMapping* Build(int groupBit);
};

} // namespace printerdata
