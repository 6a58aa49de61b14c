/*
 * Adjusts driver settings to the current ribbon, copies them between values of the printer's data
 * and reads an installed component's version. UpdateDriverSettings sends its own copy of the
 * update through ApplyDriverSettingRule, one setting after another, and each call builds a
 * short-lived RuleContext whose Apply picks the rule by name. Earlier rules change fields that
 * later ones read, so the order of the settings is part of the logic. Saving and loading share
 * CopyRibbonSettings with source and destination swapped.
 */
#include "PrinterInfo/DriverSettingHelpers.h"

#include "Setting/ISettingLibrary.h"
#include "Setting/PrinterSettingsSync.h"

#include "IRibbonItemListManager.h"
#include "IRibbonItemManager.h"
#include "platform/PrinterApi.h"
#include "platform/Registry.h"
#include "platform/WinError.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace utility {

namespace {

constexpr const char kRibbonType[] = "GRibbonType";
constexpr const char kDuplex[] = "Duplex";
constexpr const char kDuplexType[] = "GDuplexType";
constexpr const char kDuplexPreset[] = "IGDuplexPreset";
constexpr const char kShortPanel[] = "GShortPanelManagement";
constexpr const char kFrontBlack[] = "FBlackManagement";
constexpr const char kBackBlack[] = "BBlackManagement";
constexpr const char kFrontOverlay[] = "FOverlayManagement";
constexpr const char kBackOverlay[] = "BOverlayManagement";
constexpr const char kMagTrack1[] = "GMagT1Encoding";
constexpr const char kMagTrack2[] = "GMagT2Encoding";
constexpr const char kMagTrack3[] = "GMagT3Encoding";
constexpr const char kPipeDefinition[] = "IPipeDefinition";
constexpr const char kPipeDetection[] = "GPipeDetection";
constexpr const char kDriverSettingsValue[] = "QLSettings";
constexpr const char kDisplayVersion[] = "DisplayVersion";
constexpr size_t kDisplayVersionBytes = 256;

// The settings kept per ribbon code, in the order they are copied.
const char* const kRibbonCopyKeys[] = {kDuplexType,   kDuplexPreset, kShortPanel,       kFrontBlack,      kBackBlack,
                                       kFrontOverlay, kBackOverlay,  "IFOverlayCustom", "IBOverlayCustom"};

// Holds the update by reference, so what one rule changes is still there when the next context is
// built on the same update.
class RuleContext {
public:
    RuleContext(quillon::ISettingLibrary& library, void* handle, IRibbonItemListManager* ribbons,
                DriverSettingsUpdate& update)
        : library_(library), handle_(handle), ribbons_(ribbons), update_(update) {}

    // A set, and the push after it when asked for.
    bool Set(const char* key, const std::string& value) {
        // A failed set skips the push. When only the push fails the result is false too, but the
        // value has already been set in the handle.
        if (!library_.SetValue(handle_, key, value)) {
            return false;
        }
        return !update_.push || library_.PushValue(handle_, key);
    }

    const IRibbonItemManager* Item(int identifier) const {
        return ribbons_ != nullptr ? ribbons_->GetRibbonItem(identifier) : nullptr;
    }
    // atoi turns a text that is not a number into 0, so such an identifier looks up item 0.
    const IRibbonItemManager* CurrentItem() const { return Item(std::atoi(update_.ribbonIdentifier.c_str())); }
    const IDuplexPresetItemManager* DefaultPreset() const {
        const IRibbonItemManager* item = CurrentItem();
        return item != nullptr ? item->GetDuplexPreset(item->GetDefaultUIDuplexPresetID()) : nullptr;
    }
    // True only when the ribbon is chosen automatically and has just changed; otherwise the rules
    // leave existing choices alone where they can.
    bool Reselect() const { return update_.autoRibbonMode && update_.ribbonTypeChanged; }

    // The ribbon of the front (back == false) or back side: with duplex, from the preset in use (the stored
    // one when the ribbon and the preset stay, else the default one); without, the ribbon itself.
    const IRibbonItemManager* SideItem(bool back) const {
        if (!update_.duplexSet) {
            // Without duplex there is no back side, and null tells the caller so.
            return back ? nullptr : CurrentItem();
        }
        const IDuplexPresetItemManager* preset = nullptr;
        if (!update_.ribbonTypeChanged && !update_.presetUnset) {
            const IRibbonItemManager* item = CurrentItem();
            // The stored text counts presets from 1 and the list from 0: "3" asks for preset 2.
            preset = item != nullptr ? item->GetDuplexPreset(std::atoi(update_.presetText.c_str()) - 1) : nullptr;
        } else {
            preset = DefaultPreset();
        }
        if (preset == nullptr) {
            return nullptr;
        }
        // Each side of a preset names its own ribbon entry, so the panels found on the front can
        // differ from those on the back.
        return Item(back ? preset->GetVersoVirtualPrinterRibbonID() : preset->GetRectoVirtualPrinterRibbonID());
    }

    // The black-panel and overlay rows: "without" when the side's ribbon lacks the panel, "with" when the
    // ribbon or the preset is chosen anew.
    bool PanelRule(const char* key, bool back, bool overlay, const char* without, const char* with) {
        // Nothing to adjust on a back that is not printed. This has to come before SideItem, whose
        // null would otherwise be reported as a failure.
        if (back && !update_.duplexSet) {
            return true;
        }
        const IRibbonItemManager* side = SideItem(back);
        if (side == nullptr) {
            return false;
        }
        const bool hasPanel = overlay ? side->IsRibbonOverlay() : side->IsRibbonK();
        // A missing panel forces the "without" value even if the ribbon did not change, since the
        // setting would ask for a panel that is not there.
        if (!hasPanel) {
            return Set(key, without);
        }
        if (Reselect() || update_.presetUnset) {
            return Set(key, with);
        }
        // Panel present and nothing chosen anew: the value already in the driver stays.
        return true;
    }

    // GDuplexType with the ribbon unchanged and no preset: the preset whose duplex mode is the driver's
    // current one becomes the preset (a custom one ends the search); without one, the default preset's mode.
    bool SearchPreset() {
        const IRibbonItemManager* item = CurrentItem();
        if (item == nullptr) {
            return false;
        }
        std::string current;
        library_.GetValue(handle_, kDuplexType, &current);
        bool found = false;
        for (int key = 0; key < item->GetDuplexPresetCount(); ++key) {
            const IDuplexPresetItemManager* preset = item->GetDuplexPreset(key);
            if (preset == nullptr || preset->GetGpdDuplexModeCode() == nullptr ||
                current != preset->GetGpdDuplexModeCode()) {
                continue;
            }
            // A later match replaces an earlier one unless the earlier is custom. Matches at 0 and
            // 2, neither custom, give "3"; a custom one at 0 stops the loop with "1".
            found = true;
            // Clearing the flag makes the later rules use the preset found, and keeps the
            // IGDuplexPreset rule from overwriting it with the default.
            update_.presetUnset = false;
            update_.presetText = std::to_string(key + 1);
            if (preset->IsDuplexPresetCustom()) {
                break;
            }
        }
        if (found) {
            // Writes the preset rather than GDuplexType, because the duplex mode already matches.
            return Set(kDuplexPreset, update_.presetText);
        }
        const IDuplexPresetItemManager* preset = DefaultPreset();
        if (preset == nullptr || preset->GetGpdDuplexModeCode() == nullptr) {
            return false;
        }
        // No match: the driver's mode gives way to the default preset's. presetUnset stays true,
        // so the IGDuplexPreset rule then stores that same default.
        return Set(kDuplexType, preset->GetGpdDuplexModeCode());
    }

    bool Apply(const std::string& name) {
        if (name == kRibbonType) {
            if (!Reselect()) {
                return true;
            }
            const IRibbonItemManager* item = CurrentItem();
            if (item == nullptr || item->GetGpdRibbonCode() == nullptr) {
                return false;
            }
            return Set(kRibbonType, item->GetGpdRibbonCode());
        }
        if (name == kDuplex) {
            // Duplex is kept when optionBitA is set, and there is nothing to switch off when it is
            // not on.
            if (update_.optionBitA || !update_.duplexSet) {
                return true;
            }
            if (!Set(kDuplex, "NONE")) {
                return false;
            }
            // From here on the back-side rules do nothing and the front rules look at the ribbon
            // itself instead of a preset. Changed only after the set succeeded, so the flag
            // matches the driver.
            update_.duplexSet = false;
            return true;
        }
        if (name == kDuplexType) {
            // A new ribbon makes the old mode meaningless, so the default preset's mode is taken
            // without a search.
            if (update_.ribbonTypeChanged) {
                const IDuplexPresetItemManager* preset = DefaultPreset();
                if (preset == nullptr || preset->GetGpdDuplexModeCode() == nullptr) {
                    return false;
                }
                return Set(kDuplexType, preset->GetGpdDuplexModeCode());
            }
            return update_.presetUnset ? SearchPreset() : true;
        }
        if (name == kDuplexPreset) {
            if (!update_.ribbonTypeChanged && !update_.presetUnset) {
                return true;
            }
            const IRibbonItemManager* item = CurrentItem();
            if (item == nullptr) {
                return false;
            }
            // Stored counting from 1, as SideItem expects: default preset 0 is written as "1".
            return Set(kDuplexPreset, std::to_string(item->GetDefaultUIDuplexPresetID() + 1));
        }
        if (name == kShortPanel) {
            const IRibbonItemManager* item = CurrentItem();
            if (item == nullptr) {
                return false;
            }
            // The present value survives only for a short ribbon that was not just reselected and
            // whose preset is known.
            if (!item->IsRibbonShort() || Reselect() || update_.presetUnset) {
                return Set(kShortPanel, "OFF");
            }
            return true;
        }
        if (name == kFrontBlack || name == kBackBlack) {
            return PanelRule(name.c_str(), name == kBackBlack, false, "NOBLACKPOINT", "ALLBLACKPOINT");
        }
        if (name == kFrontOverlay || name == kBackOverlay) {
            return PanelRule(name.c_str(), name == kBackOverlay, true, "NOVARNISH", "FULLVARNISH");
        }
        // All three tracks follow optionBitB together: set, they become JIS2, NONE, NONE; clear,
        // ISO1, ISO2, ISO3.
        if (name == kMagTrack1 || name == kMagTrack2 || name == kMagTrack3) {
            if (!update_.autoMagTrackMode) {
                return true;
            }
            if (name == kMagTrack1) {
                return Set(kMagTrack1, update_.optionBitB ? "JIS2" : "ISO1");
            }
            if (name == kMagTrack2) {
                return Set(kMagTrack2, update_.optionBitB ? "NONE" : "ISO2");
            }
            return Set(kMagTrack3, update_.optionBitB ? "NONE" : "ISO3");
        }
        if (name == kPipeDefinition) {
            std::string detection;
            if (!library_.GetValue(handle_, kPipeDetection, &detection)) {
                return false;
            }
            // Any detection other than "DEFAULT" leaves the pipe definition as it is.
            return detection == "DEFAULT" ? Set(kPipeDefinition, "||") : true;
        }
        // An unknown name counts as success, so it does not stop a run over several settings.
        return true;
    }

private:
    quillon::ISettingLibrary& library_;
    void* handle_;
    IRibbonItemListManager* ribbons_;
    DriverSettingsUpdate& update_;
};

// Closes the printer on every way out of a function. Declared ahead of the settings lists, it is
// destroyed after them.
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
            // Reset so that the destructor does not close a handle from a failed open.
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
    // Full access, because the same handle also stores the destination below.
    if (!printer.Open(printerName, platform::PRINTER_ALL_ACCESS)) {
        return;
    }
    std::unique_ptr<intersettings::IPrinterSettingsSync> from = intersettings::FactoryPrinterSettingsSync::Build();
    std::unique_ptr<intersettings::IPrinterSettingsSync> to = intersettings::FactoryPrinterSettingsSync::Build();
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
        // A key the source lacks is skipped, not erased: the destination keeps whatever it held
        // for it.
        if (value != nullptr) {
            to->SetValue(key, value);
        }
    }
    to->Save(printer.handle, destination);
}

} // namespace

bool ApplyDriverSettingRule(const std::string& settingName, quillon::ISettingLibrary& library, void* handle,
                            IRibbonItemListManager* ribbons, DriverSettingsUpdate& update) {
    RuleContext context(library, handle, ribbons, update);
    return context.Apply(settingName);
}

// update is taken by value: the rules pass changes to one another, but the caller's copy does not
// see them.
bool UpdateDriverSettings(quillon::ISettingLibrary& library, void* handle, IRibbonItemListManager* ribbons,
                          DriverSettingsUpdate update) {
    bool result = true;
    // These four run without asking whether the driver has them. Duplex comes before the panel
    // rules, which need the final duplexSet, and GDuplexType before IGDuplexPreset, which reads
    // the presetUnset it may clear.
    for (const char* name : {kRibbonType, kDuplex, kDuplexType, kDuplexPreset}) {
        result = ApplyDriverSettingRule(name, library, handle, ribbons, update);
        if (!result) {
            // Stops at the first failure; settings already written are not rolled back.
            return false;
        }
    }
    for (const char* name : {kShortPanel, kFrontBlack, kBackBlack, kFrontOverlay, kBackOverlay, kMagTrack1, kMagTrack2,
                             kMagTrack3, kPipeDefinition}) {
        // A setting that is missing or disabled is passed over and does not count as a failure.
        if (!library.ContainsKey(handle, name) || !library.IsEnable(handle, name)) {
            continue;
        }
        result = ApplyDriverSettingRule(name, library, handle, ribbons, update);
        if (!result) {
            return false;
        }
    }
    return result;
}

bool GetDriverRibbonType(const char* printerName, char* destination) {
    if (destination == nullptr) {
        return false;
    }
    ScopedPrinter printer;
    // Reading needs no more than use access, unlike the copy above.
    if (!printer.Open(printerName, platform::PRINTER_ACCESS_USE)) {
        return false;
    }
    std::unique_ptr<intersettings::IPrinterSettingsSync> settings = intersettings::FactoryPrinterSettingsSync::Build();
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

std::string GetDisplayVersion(const char* subkeyPath) {
    if (subkeyPath == nullptr) {
        return std::string();
    }
    namespace reg = platform::registry;
    reg::ValueType type = reg::ValueType::None;
    std::vector<uint8_t> data;
    if (reg::GetValueA(reg::Root::LocalMachine, subkeyPath, kDisplayVersion, &type, &data) != platform::kErrorSuccess ||
        type != reg::ValueType::String) {
        return std::string();
    }
    // The text with its terminator must fit the 256-byte field.
    size_t length = 0;
    // Registry text may come without a terminator, so the scan is also bounded by the size of the
    // data.
    while (length < data.size() && data[length] != 0) {
        ++length;
    }
    const std::string text(reinterpret_cast<const char*>(data.data()), length);
    // 255 bytes pass; 256 give an empty string instead of a cut version.
    return text.size() < kDisplayVersionBytes ? text : std::string();
}

} // namespace utility
