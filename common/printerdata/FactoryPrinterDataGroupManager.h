#pragma once
#include "IPrinterDataGroupManager.h"

#include <memory>

namespace printerdata {

class FactoryPrinterDataGroupManager {
public:
    // A new group manager of printerName with every item at its default: group index 0 cleaning, 1 option,
    // 3 identity, 7 ribbon, 15 stand-by, with groupBit = index + 1. Null for another index or a bit that does
    // not match it. Does not touch the spooler.
    static std::unique_ptr<IPrinterDataGroupManager> Build(const char16_t* printerName, int groupIndex, int groupBit);
    // The same by group bit alone (1, 2, 4, 8 or 16), the way the user interfaces and plug-ins ask.
    static std::unique_ptr<IPrinterDataGroupManager> Build(int groupBit, const char16_t* printerName);
};

} // namespace printerdata
