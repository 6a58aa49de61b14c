/*
 * Assembles a group stream from the value name and the mapping that belong to a group bit. The
 * name is looked up first, so an unknown bit ends the build before anything is allocated.
 */
#include "FactoryPrinterDataGroupStream.h"

#include "FactoryPrinterDataGroupMapping.h"
#include "PrinterDataConstants.h"
#include "PrinterDataGroupStream.h"

#include <new>

namespace printerdata {

// The names are constants that last as long as the program, as the stream needs, because it keeps
// the pointer.
const char16_t* FactoryPrinterDataGroupStream::ValueName(int groupBit) {
    switch (groupBit) {
    case kGroupCleaning:
        return kCleaningValueName;
    case kGroupOption:
        return kOptionValueName;
    case kGroupIdentity:
        return kIdentityValueName;
    case kGroupRibbon:
        return kRibbonValueName;
    case kGroupStandby:
        return kStandbyValueName;
    default:
        return nullptr;
    }
}

std::unique_ptr<IPrinterDataGroupStream> FactoryPrinterDataGroupStream::Build(const char16_t* printerName,
                                                                              int groupBit) {
    const char16_t* valueName = ValueName(groupBit);
    if (valueName == nullptr) {
        return nullptr;
    }
    std::unique_ptr<IPrinterDataGroupMapping> mapping = FactoryPrinterDataGroupMapping::Build(groupBit);
    // ValueName has already refused unknown bits, so a null mapping here means that there was no
    // memory for it.
    if (mapping == nullptr) {
        return nullptr;
    }
    // Without memory for the stream the constructor does not run and the mapping is deleted here.
    return std::unique_ptr<IPrinterDataGroupStream>(
        new (std::nothrow) PrinterDataGroupStream(printerName, valueName, std::move(mapping)));
}

} // namespace printerdata
