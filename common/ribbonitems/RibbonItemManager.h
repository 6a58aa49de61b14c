#pragma once
// The ribbon record read from a "RibbonItem" entry of the ribbon list; owns its duplex presets.
#include "IRibbonItemManager.h"
#include "RibbonItemConstants.h"

#include <map>
#include <memory>
#include <string>

class RibbonItemManager : public IRibbonItemManager {
public:
    // A new ribbon with these values, an empty preset map, both UI preset keys -1 and the initialised flag
    // clear; null when the code does not fit its 26-byte field (more than 25 characters) or memory runs out.
    // The caller owns it.
    static std::unique_ptr<RibbonItemManager>
    Create(int ribbonID, const std::string& translationRibbonID, const std::string& translationRange1RibbonID,
           const std::string& translationRange2RibbonID, const std::string& gpdRibbonCode, int substituableRibbonID,
           int ribbonRangeTypeID, bool overlay, bool k, bool onlyK, bool isShort);

    bool Initialize() override;
    int GetRibbonID() const override { return ribbonID_; }
    std::string GetTranslationRibbonID() const override { return translationID_; }
    std::string GetTranslationRange1RibbonID() const override { return translationRange1ID_; }
    std::string GetTranslationRange2RibbonID() const override { return translationRange2ID_; }
    const char* GetGpdRibbonCode() const override { return gpdRibbonCode_; }
    int GetSubstituableRibbonID() const override { return substituableRibbonID_; }
    int GetRibbonRangeTypeID() const override { return ribbonRangeTypeID_; }
    bool IsRibbonOverlay() const override { return overlay_; }
    bool IsRibbonK() const override { return k_; }
    bool IsRibbonOnlyK() const override { return onlyK_; }
    bool IsRibbonShort() const override { return short_; }
    void AddDuplexPreset(int key, std::unique_ptr<IDuplexPresetItemManager> preset) override;
    void SetDefaultUIDuplexPresetID(int value) override { defaultUIDuplexPresetID_ = value; }
    int GetDefaultUIDuplexPresetID() const override { return defaultUIDuplexPresetID_; }
    void SetUISimplexPresetID(int value) override { uiSimplexPresetID_ = value; }
    int GetUISimplexPresetID() const override { return uiSimplexPresetID_; }
    IDuplexPresetItemManager* GetDuplexPreset(int key) const override;
    int GetDuplexPresetCount() const override { return static_cast<int>(presets_.size()); }

private:
    RibbonItemManager() = default;

    int initialised_ = 0;
    int ribbonID_ = 0;
    std::string translationID_;
    std::string translationRange1ID_;
    std::string translationRange2ID_;
    char gpdRibbonCode_[ribbonitems::kGpdCodeFieldSize] = {};
    int substituableRibbonID_ = 0;
    int ribbonRangeTypeID_ = 0;
    bool overlay_ = false;
    bool k_ = false;
    bool onlyK_ = false;
    bool short_ = false;
    std::map<int, std::unique_ptr<IDuplexPresetItemManager>> presets_;
    int defaultUIDuplexPresetID_ = -1;
    int uiSimplexPresetID_ = -1;
};
