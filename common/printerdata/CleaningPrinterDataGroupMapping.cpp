/*
 * Fills the inherited key table from the cleaning group's key list, so that the key at index 0
 * gets id 1.
 */
#include "CleaningPrinterDataGroupMapping.h"

#include "PrinterDataConstants.h"
#include "PrinterDataKeys.h"

namespace printerdata {

void CleaningPrinterDataGroupMapping::Initialize() {
    int count = 0;
    const PrinterDataKey* keys = GroupKeys(kGroupCleaning, &count);
    for (int index = 0; index < count; ++index) {
        AddKey(index + 1, keys[index].key);
    }
}

} // namespace printerdata
