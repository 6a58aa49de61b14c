/*
 * Registers the keys of the standby group under item ids counted from 1, in table order, so index
 * 0 becomes id 1.
 */
#include "StandbyPrinterDataGroupMapping.h"

#include "PrinterDataConstants.h"
#include "PrinterDataKeys.h"

namespace printerdata {

void StandbyPrinterDataGroupMapping::Initialize() {
    int count = 0;
    const PrinterDataKey* keys = GroupKeys(kGroupStandby, &count);
    for (int index = 0; index < count; ++index) {
        AddKey(index + 1, keys[index].key);
    }
}

} // namespace printerdata
