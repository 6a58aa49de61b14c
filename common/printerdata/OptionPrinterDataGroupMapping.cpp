/*
 * Fills the inherited key table from the option group's key list, so that the tenth key gets id
 * 10.
 */
#include "OptionPrinterDataGroupMapping.h"

#include "PrinterDataConstants.h"
#include "PrinterDataKeys.h"

namespace printerdata {

void OptionPrinterDataGroupMapping::Initialize() {
    int count = 0;
    const PrinterDataKey* keys = GroupKeys(kGroupOption, &count);
    for (int index = 0; index < count; ++index) {
        AddKey(index + 1, keys[index].key);
    }
}

} // namespace printerdata
