/*
 * Turns raw status bits into the published option items, and reads the ribbon group back to tell
 * whether a ribbon is known. Both functions build a group for the printer, load it, work on its
 * items by id and drop it on return; the option path also saves it.
 */
#include "PrinterDataUtility.h"

#include "FactoryPrinterDataGroupManager.h"
#include "IPrinterDataManager.h"
#include "PrinterDataConstants.h"

#include <memory>
#include <string>

namespace utility {

namespace {

struct OptionBit {
    int item;
    size_t byte; // from 0 in the raw status
    uint8_t mask;
    bool inverted; // "0" when the bit is set
};

const OptionBit kOptionBits[] = {
    {1, 1, 0x02, false}, {2, 3, 0x40, false},  {3, 1, 0x40, false},  {4, 1, 0x10, false}, {5, 1, 0x80, false},
    {6, 2, 0x02, false}, {7, 17, 0x08, false}, {8, 21, 0x80, false}, {9, 3, 0x08, true},  {10, 3, 0x02, false},
};

constexpr int kRibbonBrandItem = 1;

} // namespace

void UpdateOptionInfoFromStatus(const char16_t* printerName, const uint8_t* rawStatus) {
    if (rawStatus == nullptr) {
        return;
    }
    // A group's index is its bit minus one, and the factory wants the two to agree.
    std::unique_ptr<printerdata::IPrinterDataGroupManager> group(printerdata::FactoryPrinterDataGroupManager::Build(
        printerName, printerdata::kGroupOption - 1, printerdata::kGroupOption));
    if (!group) {
        return;
    }
    group->Load();
    for (const OptionBit& option : kOptionBits) {
        printerdata::IPrinterDataManager* item = group->GetItem(option.item);
        if (item != nullptr) {
            const bool set = (rawStatus[option.byte] & option.mask) != 0;
            // Comparing with inverted flips the reading: an all-zero status gives "1" for option 9
            // (false != true) and "0" for the other nine.
            item->SetValue(set != option.inverted ? u"1" : u"0");
        }
    }
    group->Save();
}

bool IsRibbonUnknown(const char16_t* printerName) {
    std::unique_ptr<printerdata::IPrinterDataGroupManager> group(printerdata::FactoryPrinterDataGroupManager::Build(
        printerName, printerdata::kGroupRibbon - 1, printerdata::kGroupRibbon));
    if (!group) {
        return true;
    }
    group->Load();
    printerdata::IPrinterDataManager* brand = group->GetItem(kRibbonBrandItem);
    return brand == nullptr || std::u16string(brand->GetValue()) == u"0";
}

} // namespace utility
