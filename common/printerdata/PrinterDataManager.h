/*
 * Holds one item of a group: its current text, the default it can go back to, and the enabled and
 * changed flags. Both texts sit in arrays of kItemTextUnits units inside the object, so an item
 * keeps its size whatever text it is given.
 */
#pragma once
#include "IPrinterDataManager.h"
#include "PrinterDataConstants.h"

#include <cstdint>

namespace printerdata {

class PrinterDataManager final : public IPrinterDataManager {
public:
    // Value and default both defaultText (cut at 4095 units; null is the empty text); enabled, not changed.
    PrinterDataManager(const char16_t* defaultText, int id, int groupBit);

    bool IsEnabled() const override { return enabled_ != 0; }
    void SetEnabled(bool enabled) override { enabled_ = enabled ? 1 : 0; }
    bool IsChanged() const override { return changed_ != 0; }
    void SetChanged(bool changed) override { changed_ = changed ? 1 : 0; }
    int GetId() const override { return id_; }
    // Points into this object, so the text must be copied to outlive the item.
    const char16_t* GetValue() const override { return value_; }
    void SetValue(const char16_t* text) override;
    int GetGroupType() const override { return groupBit_; }
    void ResetToDefault() override;

private:
    uint8_t enabled_ = 1;
    uint8_t changed_ = 0;
    int32_t id_;
    char16_t value_[kItemTextUnits];
    int32_t groupBit_;
    char16_t default_[kItemTextUnits];
};

} // namespace printerdata
