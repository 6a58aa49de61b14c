/*
 * Chooses the mapping class that belongs to a group bit and hands a new object to the caller, who
 * owns it.
 */
#include "FactoryPrinterDataGroupMapping.h"

#include "CleaningPrinterDataGroupMapping.h"
#include "IdentityPrinterDataGroupMapping.h"
#include "OptionPrinterDataGroupMapping.h"
#include "PrinterDataConstants.h"
#include "RibbonPrinterDataGroupMapping.h"
#include "StandbyPrinterDataGroupMapping.h"

#include <new>

namespace printerdata {

// Null has two causes that the caller cannot tell apart: a bit outside the five cases, or no
// memory, since std::nothrow gives null instead of throwing. Initialize is left to the
// PrinterDataGroupStream constructor, so the key table is filled there.
std::unique_ptr<IPrinterDataGroupMapping> FactoryPrinterDataGroupMapping::Build(int groupBit) {
    switch (groupBit) {
    case kGroupCleaning:
        return std::unique_ptr<IPrinterDataGroupMapping>(new (std::nothrow) CleaningPrinterDataGroupMapping());
    case kGroupOption:
        return std::unique_ptr<IPrinterDataGroupMapping>(new (std::nothrow) OptionPrinterDataGroupMapping());
    case kGroupIdentity:
        return std::unique_ptr<IPrinterDataGroupMapping>(new (std::nothrow) IdentityPrinterDataGroupMapping());
    case kGroupRibbon:
        return std::unique_ptr<IPrinterDataGroupMapping>(new (std::nothrow) RibbonPrinterDataGroupMapping());
    case kGroupStandby:
        return std::unique_ptr<IPrinterDataGroupMapping>(new (std::nothrow) StandbyPrinterDataGroupMapping());
    default:
        return nullptr;
    }
}

} // namespace printerdata
