#pragma once
// The state of one setting in a settings collection: its type, its current value, its default value and
// whether the current value is known ("bound"). No lock (it belongs to one settings collection).
#include "Setting/SettingType/SettingType.h"

#include <memory>
#include <string>

namespace KyvSettingInternal {

class SettingData {
public:
    // The value becomes both the current and the default value; bound becomes both the bound flag and the
    // has-default flag. The type is owned (null makes every value invalid).
    SettingData(std::unique_ptr<SettingType> type, const std::string& value, bool bound);
    virtual ~SettingData() = default;

    SettingType* GetType() const { return type_.get(); }
    bool IsBound() const { return bound_; }
    void SetBound(bool bound) { bound_ = bound; }
    // Meaningful only while bound.
    const std::string& GetValue() const { return value_; }
    // The value given when the setting was loaded; never changed.
    const std::string& GetDefaultValue() const { return defaultValue_; }
    // The bound flag the setting was loaded with: without a default it cannot be reset to a value.
    bool HasDefault() const { return hasDefault_; }

    // True when the type accepts the value.
    bool IsValid(const std::string& value) const;

    // Accepted value: current := value, bound. Rejected: current := default value, unbound.
    void Bind(const std::string& value);

    // current := value, bound, without validation (the caller has validated).
    void ForceValue(const std::string& value);

    // current := value, the bound flag left as it is (a profile's value taken into the collection).
    void ReplaceValue(const std::string& value) { value_ = value; }

    // With a default: Bind(default value) (a default its type rejects leaves the setting unbound). Without
    // one: unbound, the current value left as it is.
    void ResetToDefault();

private:
    std::unique_ptr<SettingType> type_;
    bool bound_;
    std::string value_;
    std::string defaultValue_;
    bool hasDefault_;
};

} // namespace KyvSettingInternal
