/*
 * Splits the two description texts of a setting once, at construction, and later answers from the
 * resulting lists which connectors may carry the setting and which values it accepts. A
 * description without a value kind is only logged at construction; IsInvalid then rejects every
 * value.
 */
#include "SettingType.h"

#include "KyvSettingLog.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace KyvSettingInternal {

namespace {

// Keeps empty pieces and returns at least one piece: "a;;b" gives "a", "" and "b", and an empty
// text gives one empty piece.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        size_t at = text.find(separator, start);
        if (at == std::string::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

// A signed 32-bit decimal read as a formatted stream extraction reads it: leading white space, a sign,
// digits up to the first other character. False when there is no digit or the number does not fit.
bool ReadInt32(const std::string& text, long long* value) {
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would make
    // a good number fail.
    errno = 0;
    long long number = std::strtoll(begin, &end, 10);
    // The int limits are checked separately because long long is wider: "3000000000" converts
    // without ERANGE but is refused here.
    if (end == begin || errno == ERANGE || number < INT_MIN || number > INT_MAX) {
        return false;
    }
    *value = number;
    return true;
}

} // namespace

SettingType::SettingType(const std::string& compatibility, const std::string& allowedValues, bool enabled)
    : compatibility_(compatibility), allowedValues_(allowedValues), enabled_(enabled) {
    if (compatibility_.empty()) {
        KYVSETTING_LOG(KYVBASE_LOG_WARNING, this, "SettingType::SettingType : empty Compatibility Descriptor");
    } else {
        compatibilityList_ = Split(compatibility_, ';');
    }
    if (allowedValues_.empty()) {
        KYVSETTING_LOG(KYVBASE_LOG_WARNING, this, "SettingType::SettingType : empty Allowed Values description");
    } else if (allowedValues_ == kBlob || allowedValues_ == kText) {
        valueKind_ = allowedValues_;
    } else {
        size_t colon = allowedValues_.find(':');
        if (colon != std::string::npos) {
            valueKind_ = allowedValues_.substr(0, colon);
            // "RANGE:0,100" gives the kind "RANGE" and the entries "0" and "100". "LIST:" gives
            // one empty entry, so it accepts just the empty value.
            allowedValuesList_ = Split(allowedValues_.substr(colon + 1), ',');
        } else {
            KYVSETTING_LOG(KYVBASE_LOG_WARNING, this, "SettingType::SettingType : invalid Allowed Values description");
        }
    }
}

bool SettingType::IsCompatible(const ConnectorDescriptor& descriptor) const {
    // The qualifier is part of the comparison: "REG,UISettings" does not match an entry "REG", and
    // a space beside a ";" in the description also prevents a match.
    const std::string text = descriptor.ToString();
    for (const std::string& entry : compatibilityList_) {
        if (entry == text) {
            return true;
        }
    }
    return false;
}

bool SettingType::IsInvalid(const std::string& value) const {
    if (valueKind_ == kBlob || valueKind_ == kText) {
        return false;
    }
    if (valueKind_ == kRange) {
        return IsInvalidInteger(value);
    }
    if (valueKind_ == kList) {
        return IsInvalidListValue(value);
    }
    // Reached when the kind is empty or is none of the four known ones.
    KYVSETTING_LOG(KYVBASE_LOG_WARNING, this, "SettingType::SettingType : empty allowed values list");
    return true;
}

bool SettingType::IsInvalidInteger(const std::string& value) const {
    if (allowedValuesList_.size() != 2) {
        KYVSETTING_LOG(KYVBASE_LOG_WARNING, this,
                       "SettingType::IsInvalidInteger : invalid Allowed Values description (list size)");
        return true;
    }
    long long first = 0;
    long long second = 0;
    long long number = 0;
    if (!ReadInt32(allowedValuesList_[0], &first) || !ReadInt32(allowedValuesList_[1], &second) ||
        !ReadInt32(value, &number)) {
        KYVSETTING_LOG(KYVBASE_LOG_WARNING, this,
                       "SettingType::IsInvalidInteger : invalid Allowed Values description (conversion)");
        return true;
    }
    // The bounds are sorted first, so "RANGE:100,0" works like "RANGE:0,100": 0 and 100 are
    // accepted, 101 is not.
    long long low = first < second ? first : second;
    long long high = first < second ? second : first;
    return number < low || number > high;
}

bool SettingType::IsInvalidListValue(const std::string& value) const {
    for (const std::string& entry : allowedValuesList_) {
        if (entry == value) {
            return false;
        }
    }
    return true;
}

} // namespace KyvSettingInternal
