/*
 * Gathers a printer's settings as ordered name/value pairs and rewrites them in the words the
 * rendering engine takes. loadPrinterSettings starts from modelDriverDefaults, reads the list
 * stored with the printer, splits it with parseSettingsList and lays it over the defaults with
 * overlaySettings. engineOptions is a separate last step, so lists are merged while still in the
 * model's values. The functions share no state beyond constant tables; each list is built afresh
 * and handed back.
 */
#include "DriverSettings.h"

#include "KyvSetting.h"
#include "platform/MachineRoot.h"
#include "platform/PrinterApi.h"
#include "platform/Text.h"
#include "platform/WinError.h"

#include <cstdlib>
#include <cstring>
#include <map>

namespace driverbench {
namespace {

constexpr const char* kSettingsKey = "DsUser";
constexpr const char* kSettingsValue = "QLSettings";

struct Word {
    const char* model;
    const char* engine;
};

// Several model words may share one engine word: "YMCKO" and "STD" both give "RC_YMCKO". The
// engine's own names are absent from the left column, so a value already translated finds no row
// and stays as it is.
constexpr Word kRibbons[] = {{"YMCKO", "RC_YMCKO"},       {"YMCS", "RC_YMCKOS"},         {"KO", "RM_KO"},
                             {"K_STANDARD", "RM_KBLACK"}, {"SILVER", "RM_KMETALSILVER"}, {"STD", "RC_YMCKO"}};
constexpr Word kDuplexTypes[] = {{"DUPLEX_CC", "DUPLEX_CC"},
                                 {"SIMPLEX_C", "DUPLEX_CC"},
                                 {"DUPLEX_CK", "DUPLEX_CM"},
                                 {"DUPLEX_KK", "DUPLEX_MM"},
                                 {"SIMPLEX_K", "DUPLEX_MM"}};
constexpr const char* kLevels[] = {"FColorContrast",
                                   "BColorContrast",
                                   "FColorBrightness",
                                   "BColorBrightness",
                                   "FMonochromeContrast",
                                   "BMonochromeContrast",
                                   "FOverlayContrast",
                                   "BOverlayContrast",
                                   "IGIQLABY",
                                   "IGIQLACY",
                                   "IGIQLABM",
                                   "IGIQLACM",
                                   "IGIQLABC",
                                   "IGIQLACC"};

// Compares whole strings, case included. Null means the word is not in the table, and
// engineOptions then keeps the value unchanged.
const char* translate(const Word* words, size_t count, const std::string& value) {
    for (size_t i = 0; i < count; ++i) {
        if (value == words[i].model) {
            return words[i].engine;
        }
    }
    return nullptr;
}

bool isLevel(const std::string& name) {
    for (const char* level : kLevels) {
        if (name == level) {
            return true;
        }
    }
    return false;
}

// A whole decimal number (sign allowed) within [low, high].
bool number(const std::string& text, long low, long high, long* value) {
    // strtol would read an empty text as 0 and leave end on the terminator, so without this test
    // "" would pass as a valid 0.
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    // The terminator test refuses trailing text such as "5x". A number too large for long comes
    // back as the nearest limit of long, which the narrow ranges used here then refuse.
    if (end == nullptr || *end != '\0' || n < low || n > high) {
        return false;
    }
    *value = n;
    return true;
}

// Whether a compatibility description ("DRV", "DRV;DRVP", "PRN" ...) names one of the driver's lists.
bool keptByDriver(const std::string& compatibility) {
    // Items are compared whole, so "DRVX" does not count. For "PRN;DRV" the first item is "PRN" (0
    // to 3), then at becomes 4 and "DRV" matches.
    for (size_t at = 0;;) {
        const size_t end = compatibility.find(';', at);
        const std::string item = compatibility.substr(at, end == std::string::npos ? end : end - at);
        if (item == "DRV" || item == "DRVP") {
            return true;
        }
        if (end == std::string::npos) {
            return false;
        }
        at = end + 1;
    }
}

} // namespace

// Only a zero completes a string, so bytes after the last zero are dropped, and a name without a
// value is ignored. "A", "1", "B", "2" and a final zero give the pairs A=1 and B=2.
OptionPairs parseSettingsList(const uint8_t* bytes, size_t size) {
    OptionPairs pairs;
    std::vector<std::string> strings;
    std::string current;
    for (size_t i = 0; i < size; ++i) {
        const char c = static_cast<char>(bytes[i]);
        if (c == '\0') {
            strings.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    for (size_t i = 0; i + 1 < strings.size(); i += 2) {
        if (strings[i].empty()) {
            break; // the list's final zero
        }
        pairs.emplace_back(strings[i], strings[i + 1]);
    }
    return pairs;
}

std::string driverModelsFolder() {
    return platform::ProgramFile("Models");
}

OptionPairs modelDriverDefaults(const std::string& modelsFolder, const std::string& model) {
    OptionPairs defaults;
    // Only the model's descriptions are read: no connector reaches a printer.
    KyvSettingHandle handle = KyvSetting_Create("DRV,R", u"", platform::Utf8ToUtf16(model).c_str(),
                                                platform::Utf8ToUtf16(modelsFolder).c_str(), nullptr);
    if (handle == nullptr) {
        return defaults;
    }
    const int size = KyvSetting_GetCollectionSize(handle);
    for (int i = 0; i < size; ++i) {
        const char* key = KyvSetting_GetSettingKey(handle, i);
        // A null key must not reach the library's other calls, so each lookup is made only when
        // the key exists; a setting lacking either text is skipped.
        const char* compatibility = key != nullptr ? KyvSetting_GetCompatibilityDescription(handle, key) : nullptr;
        const char* value = key != nullptr ? KyvSetting_GetDefaultValue(handle, key) : nullptr;
        if (compatibility == nullptr || value == nullptr || KyvSetting_IsEnable(handle, key) == 0) {
            continue;
        }
        if (keptByDriver(compatibility)) {
            defaults.emplace_back(key, value);
        }
    }
    // The pairs hold std::string copies of the key and value, so they stay valid once the handle
    // is deleted.
    KyvSetting_Delete(handle);
    return defaults;
}

// The map holds positions rather than pointers because out may reallocate as it grows. Base A=1,
// B=2 with B=3, C=4, C=5 over it gives A=1, B=3, C=5: the second C finds the position recorded for
// the first. For a name repeated in base, the first entry is the one replaced.
OptionPairs overlaySettings(const OptionPairs& base, const OptionPairs& over) {
    OptionPairs out = base;
    std::map<std::string, size_t> at;
    for (size_t i = 0; i < out.size(); ++i) {
        at.emplace(out[i].first, i);
    }
    for (const auto& pair : over) {
        const auto found = at.find(pair.first);
        if (found != at.end()) {
            out[found->second].second = pair.second;
        } else {
            at.emplace(pair.first, out.size());
            out.push_back(pair);
        }
    }
    return out;
}

bool loadPrinterSettings(const std::string& printer, OptionPairs* settings, std::string* reason) {
    *settings = modelDriverDefaults(driverModelsFolder(), kDriverModel);
    platform::PrinterHandle handle = nullptr;
    platform::PRINTER_DEFAULTSA defaults = {nullptr, nullptr, platform::PRINTER_ACCESS_USE};
    if (!platform::OpenPrinterA(printer.c_str(), &handle, &defaults)) {
        *reason = "the printer \"" + printer + "\" cannot be opened (" + std::to_string(platform::GetLastError()) + ")";
        return false;
    }
    std::vector<uint8_t> list(kSettingsListCapacity, 0);
    uint32_t type = 0;
    uint32_t needed = 0;
    const uint32_t error = platform::GetPrinterDataExA(handle, kSettingsKey, kSettingsValue, &type, list.data(),
                                                       static_cast<uint32_t>(list.size()), &needed);
    // Closed before the result is examined, so every return below leaves no open handle. The error
    // is the call's return value, so closing cannot disturb it.
    platform::ClosePrinter(handle);
    if (error == platform::kErrorFileNotFound) {
        return true; // never stored: the model's defaults
    }
    // needed is the length parsed below, so one larger than the buffer must be refused or parsing
    // would read past its end.
    if (error != platform::kErrorSuccess || needed > list.size()) {
        *reason = "the driver settings of \"" + printer + "\" cannot be read (" + std::to_string(error) + ")";
        return false;
    }
    *settings = overlaySettings(*settings, parseSettingsList(list.data(), needed));
    return true;
}

// A value that fails its number test falls through to the last branch and is passed on as it is.
// "FColorContrast" "-3" becomes "VAL7", while "VAL7" is no plain number and stays "VAL7"; "12" is
// out of range and also stays.
OptionPairs engineOptions(const OptionPairs& settings) {
    OptionPairs out;
    for (const auto& pair : settings) {
        const std::string& name = pair.first;
        const std::string& value = pair.second;
        long n = 0;
        if (value == "None" || value == " ") {
            continue; // no text regions, no overlay content ("" is stored as " " by the settings library)
        }
        if (name == "GRibbonType") {
            const char* engine = translate(kRibbons, sizeof(kRibbons) / sizeof(kRibbons[0]), value);
            out.emplace_back(name, engine != nullptr ? engine : value);
        } else if (name == "GDuplexType") {
            const char* engine = translate(kDuplexTypes, sizeof(kDuplexTypes) / sizeof(kDuplexTypes[0]), value);
            out.emplace_back(name, engine != nullptr ? engine : value);
        } else if (isLevel(name) && number(value, -10, 10, &n)) {
            out.emplace_back(name, "VAL" + std::to_string(n + 10));
        } else if (name == "IGMonochromeSpeed" && number(value, 1, 10, &n)) {
            out.emplace_back(name, "VAL" + std::to_string(n));
        } else if (name == "IPostSmoothing") {
            if (value == "ON") {
                out.emplace_back(name, "ADVSMOOTH");
            } else if (value != "OFF") {
                out.emplace_back(name, value);
            }
        } else {
            out.push_back(pair);
        }
    }
    return out;
}

} // namespace driverbench
