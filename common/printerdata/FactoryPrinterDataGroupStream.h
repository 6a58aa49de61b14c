#pragma once
#include "IPrinterDataGroupStream.h"

#include <memory>

namespace printerdata {

class FactoryPrinterDataGroupStream {
public:
    // A new stream of printerName's group value for group bit 1, 2, 4, 8 or 16; null for another bit.
    static std::unique_ptr<IPrinterDataGroupStream> Build(const char16_t* printerName, int groupBit);
    // The spooler value name of a group bit, or null.
    static const char16_t* ValueName(int groupBit);
};

} // namespace printerdata
