/*
 * Creates a group manager with one item per key of the group, each starting from the default in
 * the key table. The overload that takes the bit alone derives the index and goes through the same
 * checks.
 */
#include "FactoryPrinterDataGroupManager.h"

#include "PrinterDataGroupManager.h"
#include "PrinterDataKeys.h"
#include "PrinterDataManager.h"

#include <new>

namespace printerdata {

std::unique_ptr<IPrinterDataGroupManager> FactoryPrinterDataGroupManager::Build(const char16_t* printerName,
                                                                                int groupIndex, int groupBit) {
    if (groupIndex != 0 && groupIndex != 1 && groupIndex != 3 && groupIndex != 7 && groupIndex != 15) {
        return nullptr;
    }
    // Index 3 with bit 4 passes, while index 3 with bit 8 is refused.
    if (groupBit != groupIndex + 1) {
        return nullptr;
    }
    int count = 0;
    const PrinterDataKey* keys = GroupKeys(groupBit, &count);
    if (keys == nullptr) {
        return nullptr;
    }
    AbstractPrinterDataGroupManager::ItemMap items;
    for (int index = 0; index < count; ++index) {
        // The mappings number their keys the same way, which is how an item finds its own key.
        // Without memory the id stays in the map with a null item, and Reset then returns false.
        items[index + 1].reset(new (std::nothrow) PrinterDataManager(keys[index].defaultValue, index + 1, groupBit));
    }
    return std::unique_ptr<IPrinterDataGroupManager>(
        new (std::nothrow) PrinterDataGroupManager(printerName, groupBit, std::move(items)));
}

std::unique_ptr<IPrinterDataGroupManager> FactoryPrinterDataGroupManager::Build(int groupBit,
                                                                                const char16_t* printerName) {
    return Build(printerName, groupBit - 1, groupBit);
}

} // namespace printerdata
