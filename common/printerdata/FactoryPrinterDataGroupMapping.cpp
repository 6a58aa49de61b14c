#include "FactoryPrinterDataGroupMapping.h"

#include "CleaningPrinterDataGroupMapping.h"
#include "IdentityPrinterDataGroupMapping.h"
#include "OptionPrinterDataGroupMapping.h"
#include "PrinterDataConstants.h"
#include "RibbonPrinterDataGroupMapping.h"
#include "StandbyPrinterDataGroupMapping.h"

#include <new>

namespace printerdata {

IPrinterDataGroupMapping* FactoryPrinterDataGroupMapping::Build(int groupBit) {
    switch (groupBit) {
    case kGroupCleaning:
        return new (std::nothrow) CleaningPrinterDataGroupMapping();
    case kGroupOption:
        return new (std::nothrow) OptionPrinterDataGroupMapping();
    case kGroupIdentity:
        return new (std::nothrow) IdentityPrinterDataGroupMapping();
    case kGroupRibbon:
        return new (std::nothrow) RibbonPrinterDataGroupMapping();
    case kGroupStandby:
        return new (std::nothrow) StandbyPrinterDataGroupMapping();
    default:
        return nullptr;
    }
}

} // namespace printerdata
