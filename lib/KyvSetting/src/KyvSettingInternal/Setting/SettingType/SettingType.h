#pragma once
// The static description of one setting: the connectors that may carry it, the values it accepts and whether
// it is enabled. Immutable after construction; no lock (it belongs to one settings collection).
#include "Setting/ConnectorDescriptor.h"

#include <string>
#include <vector>

namespace KyvSettingInternal {

class SettingType {
public:
    // Value kinds of the allowed values description.
    static constexpr const char* kBlob = "BLOB";
    static constexpr const char* kText = "TEXT";
    static constexpr const char* kRange = "RANGE";
    static constexpr const char* kList = "LIST";

    // compatibility: descriptor texts separated by ";" (for instance "DRV;PRN"); allowedValues: "BLOB",
    // "TEXT", or a kind, ":" and a ","-separated list ("RANGE:0,100", "LIST:A,B,C"). Never fails; an empty
    // compatibility, an empty or a malformed allowed values description is logged as a warning (level 4).
    SettingType(const std::string& compatibility, const std::string& allowedValues, bool enabled);
    virtual ~SettingType() = default;

    const std::string& GetCompatibilityDescription() const { return compatibility_; }
    const std::string& GetAllowedValuesDescription() const { return allowedValues_; }
    bool IsEnabled() const { return enabled_; }

    // The compatibility description split at every ";" (empty pieces kept); the allowed values after the
    // first ":" split at every ","; the value kind ("BLOB", "TEXT", the text before the first ":", or empty).
    const std::vector<std::string>& GetCompatibilityList() const { return compatibilityList_; }
    const std::vector<std::string>& GetAllowedValues() const { return allowedValuesList_; }
    const std::string& GetValueKind() const { return valueKind_; }

    // True when the descriptor's text form equals one entry of the compatibility list exactly.
    bool IsCompatible(const ConnectorDescriptor& descriptor) const;

    // True when the value is not acceptable: never for BLOB and TEXT; for RANGE outside the two bounds (either
    // order, both included) or not a number; for LIST not one of the entries exactly; always for any other
    // kind (logged, level 4).
    bool IsInvalid(const std::string& value) const;

    // RANGE check: the value and both bounds read as signed 32-bit decimals the way a formatted stream
    // extraction reads them ("50" and " 50x" are 50); true (logged, level 4) when the list does not hold
    // exactly two entries or any of the three is not a number.
    bool IsInvalidInteger(const std::string& value) const;

    // LIST check: true unless the value equals one entry exactly.
    bool IsInvalidListValue(const std::string& value) const;

private:
    std::string compatibility_;
    std::string allowedValues_;
    bool enabled_;
    std::vector<std::string> compatibilityList_;
    std::vector<std::string> allowedValuesList_;
    std::string valueKind_;
};

} // namespace KyvSettingInternal
