#include "DuplexPresetItemManager.h"

#include <cstring>
#include <new>

std::unique_ptr<DuplexPresetItemManager> DuplexPresetItemManager::Create(int duplexPresetID,
                                                                         const std::string& gpdDuplexModeCode,
                                                                         const std::string& translationDuplexPresetID,
                                                                         const std::string& descriptionDuplexPresetID,
                                                                         int rectoVirtualPrinterRibbonID,
                                                                         int versoVirtualPrinterRibbonID, bool custom) {
    // A code that does not fit would be cut and then match another code; the entry is refused instead. A zero
    // byte cannot come from a document, but would cut the code the same way.
    if (gpdDuplexModeCode.size() >= static_cast<size_t>(ribbonitems::kGpdCodeFieldSize) ||
        gpdDuplexModeCode.find('\0') != std::string::npos) {
        return nullptr;
    }
    std::unique_ptr<DuplexPresetItemManager> preset(new (std::nothrow) DuplexPresetItemManager());
    if (preset == nullptr) {
        return nullptr;
    }
    try {
        preset->translationID_ = translationDuplexPresetID;
        preset->descriptionID_ = descriptionDuplexPresetID;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    preset->duplexPresetID_ = duplexPresetID;
    std::memcpy(preset->gpdDuplexModeCode_, gpdDuplexModeCode.c_str(), gpdDuplexModeCode.size() + 1);
    preset->rectoRibbonID_ = rectoVirtualPrinterRibbonID;
    preset->versoRibbonID_ = versoVirtualPrinterRibbonID;
    preset->custom_ = custom;
    return preset;
}

bool DuplexPresetItemManager::Initialize() {
    initialised_ = 1;
    return true;
}
