#pragma once
// The duplex preset record read from a "DuplexPresetItem" entry of the ribbon list.
#include "IDuplexPresetItemManager.h"
#include "RibbonItemConstants.h"

#include <memory>
#include <string>

class DuplexPresetItemManager : public IDuplexPresetItemManager {
public:
    // A new preset with these values, the map key -1 and the initialised flag clear; null when the code does
    // not fit its 26-byte field (more than 25 characters) or memory runs out. The caller owns it.
    static std::unique_ptr<DuplexPresetItemManager> Create(int duplexPresetID, const std::string& gpdDuplexModeCode,
                                                           const std::string& translationDuplexPresetID,
                                                           const std::string& descriptionDuplexPresetID,
                                                           int rectoVirtualPrinterRibbonID,
                                                           int versoVirtualPrinterRibbonID, bool custom);

    bool Initialize() override;
    int GetDuplexPresetID() const override { return duplexPresetID_; }
    int GetMapKey() const override { return mapKey_; }
    void SetMapKey(int key) override { mapKey_ = key; }
    const char* GetGpdDuplexModeCode() const override { return gpdDuplexModeCode_; }
    std::string GetTranslationDuplexPresetID() const override { return translationID_; }
    std::string GetDescriptionDuplexPresetID() const override { return descriptionID_; }
    int GetRectoVirtualPrinterRibbonID() const override { return rectoRibbonID_; }
    int GetVersoVirtualPrinterRibbonID() const override { return versoRibbonID_; }
    bool IsDuplexPresetCustom() const override { return custom_; }

private:
    DuplexPresetItemManager() = default;

    int initialised_ = 0;
    int duplexPresetID_ = 0;
    int mapKey_ = -1;
    std::string translationID_;
    std::string descriptionID_;
    char gpdDuplexModeCode_[ribbonitems::kGpdCodeFieldSize] = {};
    int rectoRibbonID_ = 0;
    int versoRibbonID_ = 0;
    bool custom_ = false;
};
