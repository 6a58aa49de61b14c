/*
 * Keeps a setting's current value and bound flag in step as values are bound, forced or reset to
 * the default.
 */
#include "SettingData.h"

namespace KyvSettingInternal {

SettingData::SettingData(std::unique_ptr<SettingType> type, const std::string& value, bool bound)
    : type_(std::move(type)), bound_(bound), value_(value), defaultValue_(value), hasDefault_(bound) {}

bool SettingData::IsValid(const std::string& value) const {
    return type_ != nullptr && !type_->IsInvalid(value);
}

void SettingData::Bind(const std::string& value) {
    if (IsValid(value)) {
        value_ = value;
        bound_ = true;
    } else {
        value_ = defaultValue_;
        bound_ = false;
    }
}

void SettingData::ForceValue(const std::string& value) {
    value_ = value;
    bound_ = true;
}

void SettingData::ResetToDefault() {
    if (hasDefault_) {
        // Bind checks the default as well: with "RANGE:0,100" a default of "200" becomes the
        // current value but leaves the setting unbound.
        Bind(defaultValue_);
    } else {
        bound_ = false;
    }
}

} // namespace KyvSettingInternal
