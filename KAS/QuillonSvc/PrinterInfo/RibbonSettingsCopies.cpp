#include "PrinterInfo/RibbonSettingsCopies.h"

#include "Setting/PrinterSettingsSync.h"

#include "platform/PrinterApi.h"
#include "platform/WinError.h"

#include <cstring>
#include <memory>

namespace utility {

namespace {

constexpr const char kRibbonType[] = "GRibbonType";
constexpr const char kDuplexType[] = "GDuplexType";
constexpr const char kDuplexPreset[] = "IGDuplexPreset";
constexpr const char kShortPanel[] = "GShortPanelManagement";
constexpr const char kFrontBlack[] = "FBlackManagement";
constexpr const char kBackBlack[] = "BBlackManagement";
constexpr const char kFrontOverlay[] = "FOverlayManagement";
constexpr const char kBackOverlay[] = "BOverlayManagement";
constexpr const char kDriverSettingsValue[] = "QLSettings";

// The settings kept per ribbon code, in the order they are copied.
const char* const kRibbonCopyKeys[] = {kDuplexType,   kDuplexPreset, kShortPanel,       kFrontBlack,      kBackBlack,
                                       kFrontOverlay, kBackOverlay,  "IFOverlayCustom", "IBOverlayCustom"};

struct ScopedPrinter {
    platform::PrinterHandle handle = nullptr;
    ~ScopedPrinter() {
        if (handle != nullptr) {
            platform::ClosePrinter(handle);
        }
    }
    bool Open(const char* name, uint32_t access) {
        if (name == nullptr) {
            return false;
        }
        platform::PRINTER_DEFAULTSA defaults = {nullptr, nullptr, access};
        if (!platform::OpenPrinterA(name, &handle, &defaults)) {
            handle = nullptr;
        }
        return handle != nullptr;
    }
};

// Copies the per-ribbon keys from the value source to the value destination of the printer.
void CopyRibbonSettings(const char* printerName, const char* source, const char* destination) {
    if (source == nullptr || destination == nullptr) {
        return;
    }
    ScopedPrinter printer;
    if (!printer.Open(printerName, platform::PRINTER_ALL_ACCESS)) {
        return;
    }
    std::unique_ptr<intersettings::IPrinterSettingsSync> from(intersettings::FactoryPrinterSettingsSync::Build());
    std::unique_ptr<intersettings::IPrinterSettingsSync> to(intersettings::FactoryPrinterSettingsSync::Build());
    if (!from || !to || !from->Load(printer.handle, source)) {
        return;
    }
    if (!to->Load(printer.handle, destination)) {
        // Only an absent destination starts from an empty list: one that exists but cannot be read holds keys
        // of others (for "QLSettings" the driver's whole settings) that a store would wipe out.
        if (to->LastLoadError() != platform::kErrorFileNotFound) {
            return;
        }
        to->Clear();
    }
    for (const char* key : kRibbonCopyKeys) {
        const char* value = from->GetValue(key);
        if (value != nullptr) {
            to->SetValue(key, value);
        }
    }
    to->Save(printer.handle, destination);
}

} // namespace

bool GetDriverRibbonType(const char* printerName, char* destination) {
    if (destination == nullptr) {
        return false;
    }
    ScopedPrinter printer;
    if (!printer.Open(printerName, platform::PRINTER_ACCESS_USE)) {
        return false;
    }
    std::unique_ptr<intersettings::IPrinterSettingsSync> settings(intersettings::FactoryPrinterSettingsSync::Build());
    if (!settings || !settings->Load(printer.handle, kDriverSettingsValue)) {
        return false;
    }
    const char* code = settings->GetValue(kRibbonType);
    // A code too long for the field would name another ribbon's copy once cut: refused whole.
    if (code == nullptr || std::strlen(code) >= kDriverRibbonCodeSize) {
        return false;
    }
    std::memcpy(destination, code, std::strlen(code) + 1);
    return true;
}

void SaveRibbonSettings(const char* printerName, const char* valueName) {
    CopyRibbonSettings(printerName, kDriverSettingsValue, valueName);
}

void LoadRibbonSettings(const char* printerName, const char* valueName) {
    CopyRibbonSettings(printerName, valueName, kDriverSettingsValue);
}

} // namespace utility
