#pragma once
#include "AbstractPrinterDataGroupManager.h"

namespace printerdata {

// The group manager every writer and reader of the printer data uses.
class PrinterDataGroupManager final : public AbstractPrinterDataGroupManager {
public:
    // Takes the items and builds the group's stream for printerName and groupBit.
    PrinterDataGroupManager(const char16_t* printerName, int groupBit, ItemMap items);
};

} // namespace printerdata
