/*
 * Joins a group's items to a stream built for the same printer and group bit.
 */
#include "PrinterDataGroupManager.h"

#include "FactoryPrinterDataGroupStream.h"

namespace printerdata {

PrinterDataGroupManager::PrinterDataGroupManager(const char16_t* printerName, int groupBit, ItemMap items)
    : AbstractPrinterDataGroupManager(std::move(items), FactoryPrinterDataGroupStream::Build(printerName, groupBit)) {}

} // namespace printerdata
