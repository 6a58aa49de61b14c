/*
 * Translates between the IPP vendor attributes a job may carry and the engine's setting keys. One
 * table of rows drives it: PrinterVendorOptions turns the rows into the options this printer
 * offers, each with its values and default, and JobDriverSettings then checks a job's values
 * against those options and lays them over the stored settings. Keywords are derived from the
 * model's values and matched by deriving them again, so no second table of names has to be kept in
 * step.
 */
#include "CardOptions.h"

namespace kyvipp {
namespace {

struct OptionRow {
    const char* attribute;
    const char* settingKey;
    // True for free text, which has no value list and no default; false for a choice among listed
    // values.
    bool text;
};

// The engine's keys a job may set. "GDuplexType" takes the per-face panels of a two-sided card (colour or
// monochrome front and back), which the model keeps as free text.
const OptionRow kRows[] = {
    {"kyvern-ribbon-type", "GRibbonType", false},
    {"kyvern-front-black-management", "FBlackManagement", false},
    {"kyvern-back-black-management", "BBlackManagement", false},
    {"kyvern-front-overlay-management", "FOverlayManagement", false},
    {"kyvern-back-overlay-management", "BOverlayManagement", false},
    {"kyvern-two-sided-panels", "GDuplexType", false},
    {"kyvern-magnetic-coercivity", "GMagCoercivity", false},
    {"kyvern-magnetic-track1-encoding", "GMagT1Encoding", false},
    {"kyvern-magnetic-track2-encoding", "GMagT2Encoding", false},
    {"kyvern-magnetic-track3-encoding", "GMagT3Encoding", false},
    {"kyvern-magnetic-track1", "Track1Data", true},
    {"kyvern-magnetic-track2", "Track2Data", true},
    {"kyvern-magnetic-track3", "Track3Data", true},
};

// The order matters: the first entry is the default when neither the stored settings nor the model
// names one of these four.
const std::vector<std::string> kTwoSidedPanels = {"DUPLEX_CC", "DUPLEX_CM", "DUPLEX_MC", "DUPLEX_MM"};

bool Contains(const std::vector<std::string>& values, const std::string& value) {
    for (const std::string& v : values) {
        if (v == value) {
            return true;
        }
    }
    return false;
}

} // namespace

// The mapping loses information, since case is dropped and both '_' and ' ' become '-':
// "DUPLEX_CM" gives "duplex-cm". It cannot be undone from the keyword alone, which is why
// ModelValue searches.
std::string IppKeyword(const std::string& modelValue) {
    std::string out;
    for (char c : modelValue) {
        if (c >= 'A' && c <= 'Z') {
            out.push_back(static_cast<char>(c - 'A' + 'a'));
        } else if (c == '_' || c == ' ') {
            out.push_back('-');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// If two values give the same keyword, the first listed wins. An empty result means no match, and
// JobDriverSettings refuses the job's value on it.
std::string ModelValue(const VendorOption& option, const std::string& keyword) {
    for (const std::string& value : option.values) {
        if (IppKeyword(value) == keyword) {
            return value;
        }
    }
    return "";
}

std::vector<VendorOption> PrinterVendorOptions(const std::map<std::string, ModelSetting>& model,
                                               const SettingList& stored) {
    std::vector<VendorOption> options;
    for (const OptionRow& row : kRows) {
        VendorOption option;
        option.attribute = row.attribute;
        option.settingKey = row.settingKey;
        option.text = row.text;
        if (!row.text) {
            auto found = model.find(row.settingKey);
            if (option.settingKey == "GDuplexType") {
                option.values = kTwoSidedPanels;
            } else if (found != model.end()) {
                option.values = found->second.values;
            }
            // A choice without values is not offered at all, and front() below relies on the list
            // not being empty.
            if (option.values.empty()) {
                continue;
            }
            // The default is the stored value, then the model's, then the first listed; a stored
            // or model value outside the list is passed over, so the default is always one of the
            // offered values.
            const std::string* storedValue = FindSetting(stored, row.settingKey);
            if (storedValue != nullptr && Contains(option.values, *storedValue)) {
                option.defaultValue = *storedValue;
            } else if (found != model.end() && Contains(option.values, found->second.defaultValue)) {
                option.defaultValue = found->second.defaultValue;
            } else {
                option.defaultValue = option.values.front();
            }
        }
        options.push_back(std::move(option));
    }
    return options;
}

// Works on a copy of the stored settings. A refused value leaves its setting as stored and the
// loop goes on, so refused collects every bad attribute in option order; it may be null.
SettingList JobDriverSettings(const SettingList& stored, const std::vector<VendorOption>& options,
                              const std::map<std::string, std::string>& jobValues, std::vector<std::string>* refused) {
    SettingList settings = stored;
    for (const VendorOption& option : options) {
        auto given = jobValues.find(option.attribute);
        if (given == jobValues.end()) {
            continue;
        }
        if (option.text) {
            if (given->second.size() <= static_cast<size_t>(kMaxTrackText)) {
                // Empty track text is neither stored nor refused: the track's stored setting
                // stays.
                if (!given->second.empty()) {
                    PutSetting(&settings, option.settingKey, given->second);
                }
            } else if (refused != nullptr) {
                refused->push_back(option.attribute);
            }
            continue;
        }
        const std::string value = ModelValue(option, given->second);
        if (!value.empty()) {
            PutSetting(&settings, option.settingKey, value);
        } else if (refused != nullptr) {
            refused->push_back(option.attribute);
        }
    }
    return settings;
}

} // namespace kyvipp
