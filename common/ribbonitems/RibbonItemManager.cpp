/*
 * Builds ribbon records and looks after the duplex presets they own. Create refuses a code that
 * does not fit before it allocates, then fills the private fields directly, so a caller gets a
 * complete ribbon or null. Presets come in afterwards through AddDuplexPreset, which takes them
 * over, and GetDuplexPreset lends them out by key.
 */
#include "RibbonItemManager.h"

#include <cstring>
#include <new>

std::unique_ptr<RibbonItemManager> RibbonItemManager::Create(int ribbonID, const std::string& translationRibbonID,
                                                             const std::string& translationRange1RibbonID,
                                                             const std::string& translationRange2RibbonID,
                                                             const std::string& gpdRibbonCode, int substituableRibbonID,
                                                             int ribbonRangeTypeID, bool overlay, bool k, bool onlyK,
                                                             bool isShort) {
    // A code that does not fit would be cut and could then match another ribbon's code; refused instead.
    if (gpdRibbonCode.size() >= static_cast<size_t>(ribbonitems::kGpdCodeFieldSize) ||
        gpdRibbonCode.find('\0') != std::string::npos) {
        return nullptr;
    }
    std::unique_ptr<RibbonItemManager> ribbon(new (std::nothrow) RibbonItemManager());
    if (ribbon == nullptr) {
        return nullptr;
    }
    // Copying the strings can throw; it is caught here so that running out of memory shows as
    // null, and the half-filled ribbon is freed on return.
    try {
        ribbon->translationID_ = translationRibbonID;
        ribbon->translationRange1ID_ = translationRange1RibbonID;
        ribbon->translationRange2ID_ = translationRange2RibbonID;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    ribbon->ribbonID_ = ribbonID;
    // The extra byte is the terminator: 25 characters plus it fill the 26-byte field exactly.
    std::memcpy(ribbon->gpdRibbonCode_, gpdRibbonCode.c_str(), gpdRibbonCode.size() + 1);
    ribbon->substituableRibbonID_ = substituableRibbonID;
    ribbon->ribbonRangeTypeID_ = ribbonRangeTypeID;
    ribbon->overlay_ = overlay;
    ribbon->k_ = k;
    ribbon->onlyK_ = onlyK;
    ribbon->short_ = isShort;
    return ribbon;
}

bool RibbonItemManager::Initialize() {
    initialised_ = 1;
    return true;
}

void RibbonItemManager::AddDuplexPreset(int key, std::unique_ptr<IDuplexPresetItemManager> preset) {
    if (preset == nullptr) {
        return;
    }
    // Must come before the move, which leaves preset null. An equal key destroys the earlier
    // preset, and pointers to it with it.
    preset->SetMapKey(key);
    presets_[key] = std::move(preset);
}

IDuplexPresetItemManager* RibbonItemManager::GetDuplexPreset(int key) const {
    auto found = presets_.find(key);
    return found != presets_.end() ? found->second.get() : nullptr;
}
