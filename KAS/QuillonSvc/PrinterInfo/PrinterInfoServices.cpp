/*
 * Connects the printer-information code to the printer-data groups and to a printer's settings
 * handle. The functions that need the handle return null, 0 or without effect when the printer or
 * its handle is null. Those that read settings here pull the handle first and then work on the
 * values it holds.
 */
#include "PrinterInfo/PrinterInfoServices.h"

#include "PrinterInfo/DriverRibbonSettings.h"
#include "PrinterInfo/DriverSettingRules.h"
#include "Printer/PrinterInstance.h"
#include "Setting/ISettingLibrary.h"

#include "printerdata/FactoryPrinterDataGroupManager.h"
#include "printerdata/IPrinterDataManager.h"

#include <new>

namespace utility {

namespace {

constexpr const char kRibbonModeKey[] = "UIRibbonMode";
constexpr const char kMagTrackModeKey[] = "UIMagTrackSettingMode";

// Each publication builds its own group manager: load, set the given items, save, delete. Nothing is shared
// between calls, so the threads of every printer may publish at once.
class GroupPublisher final : public IPrinterDataPublisher {
public:
    void Publish(int groupBit, const std::u16string& printerName, const std::vector<PrinterDataItem>& items) override {
        try {
            // The factory gets the bit minus one and the bit, 7 and 8 for the ribbon group. Load
            // must come before the items are set, because Save stores the group and items not
            // given have to keep their stored values.
            std::unique_ptr<printerdata::IPrinterDataGroupManager> group(
                printerdata::FactoryPrinterDataGroupManager::Build(printerName.c_str(), groupBit - 1, groupBit));
            if (!group) {
                return;
            }
            group->Load();
            for (const PrinterDataItem& item : items) {
                // An id for which the group returns no item is skipped; the other items are still
                // set and saved.
                printerdata::IPrinterDataManager* stored = group->GetItem(item.id);
                if (stored != nullptr) {
                    stored->SetValue(item.value.c_str());
                }
            }
            group->Save();
        } catch (...) {
            // Out of memory while building the group: nothing is published.
        }
    }
};

} // namespace

IPrinterDataPublisher* ServicePrinterDataPublisher() {
    static GroupPublisher publisher;
    return &publisher;
}

std::unique_ptr<IDriverRibbonSettings> BuildDriverRibbonSettings(quillon::ILogger* /*logger*/,
                                                                 const quillon::PrinterInstance* printer) {
    if (printer == nullptr || printer->GetSettingsHandle() == nullptr) {
        return nullptr;
    }
    // With nothrow, a failed allocation also ends as null, the same result as for a printer
    // without a settings handle.
    return std::unique_ptr<IDriverRibbonSettings>(
        new (std::nothrow) DriverRibbonSettings(printer->GetSettingLibrary(), printer->GetSettingsHandle()));
}

int IsRibbonAutomaticMode(const quillon::PrinterInstance* printer) {
    if (printer == nullptr || printer->GetSettingsHandle() == nullptr) {
        return 0;
    }
    quillon::ISettingLibrary& library = printer->GetSettingLibrary();
    void* handle = printer->GetSettingsHandle();
    library.Pull(handle);
    std::string value;
    // A setting without a value counts as not automatic, as does a text other than exactly "1".
    return library.GetValue(handle, kRibbonModeKey, &value) && value == "1" ? 1 : 0;
}

void ManageMagTrackSettings(const uint8_t* rawStatus, const quillon::PrinterInstance* printer) {
    if (rawStatus == nullptr || printer == nullptr || printer->GetSettingsHandle() == nullptr) {
        return;
    }
    quillon::ISettingLibrary& library = printer->GetSettingLibrary();
    void* handle = printer->GetSettingsHandle();
    library.Pull(handle);
    DriverSettingsUpdate update;
    update.push = true;
    update.autoRibbonMode = true;
    update.ribbonTypeChanged = false;
    DriverRibbonSettings settings(library, handle);
    // SettingHolds does not pull, so it depends on the Pull above for fresh values.
    update.autoMagTrackMode = SettingHolds(settings, kMagTrackModeKey, "1");
    update.optionBitA = (rawStatus[1] & 0x10) != 0;
    update.optionBitB = (rawStatus[3] & 0x40) != 0;
    // The keys are handled in this order. One that is absent or disabled is skipped, while the
    // first rule that returns false ends the function and leaves the later keys unapplied.
    for (const char* key : {"GMagT1Encoding", "GMagT2Encoding", "GMagT3Encoding"}) {
        if (!library.ContainsKey(handle, key) || !library.IsEnable(handle, key)) {
            continue;
        }
        if (!ApplyDriverSettingRule(key, library, handle, printer->GetRibbonList(), update)) {
            return;
        }
    }
}

} // namespace utility
