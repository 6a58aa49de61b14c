#pragma once
// One published key of one printer-data group: its value text, its default, and whether it is to be written
// at the next save. Not thread-safe: an item belongs to its group manager's caller.

namespace printerdata {

class IPrinterDataManager {
public:
    virtual ~IPrinterDataManager() = default;

    // A disabled item is never written.
    virtual bool IsEnabled() const = 0;
    virtual void SetEnabled(bool enabled) = 0;
    // A changed item is written at the next save.
    virtual bool IsChanged() const = 0;
    virtual void SetChanged(bool changed) = 0;
    // The key's number in its group (from 1).
    virtual int GetId() const = 0;
    // The value text (NUL-terminated UTF-16), valid as long as the item.
    virtual const char16_t* GetValue() const = 0;
    // Takes text (cut at 4095 units) when it differs from the value unit by unit, and marks the item changed;
    // an equal text changes nothing. A null text is ignored.
    virtual void SetValue(const char16_t* text) = 0;
    // The group bit (1, 2, 4, 8 or 16).
    virtual int GetGroupType() const = 0;
    // SetValue with the default text.
    virtual void ResetToDefault() = 0;
};

} // namespace printerdata
