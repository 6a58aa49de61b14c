#include "DriverSettings.h"

#include "platform/PrinterApi.h"
#include "platform/WinError.h"

#include <cstdlib>
#include <cstring>

namespace driverbench {
namespace {

constexpr const char* kSettingsKey = "DsUser";
constexpr const char* kSettingsValue = "QLSettings";
constexpr uint32_t kListCapacity = 16256;

struct Word {
    const char* model;
    const char* engine;
};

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
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    if (end == nullptr || *end != '\0' || n < low || n > high) {
        return false;
    }
    *value = n;
    return true;
}

} // namespace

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

bool loadPrinterSettings(const std::string& printer, OptionPairs* settings, std::string* reason) {
    settings->clear();
    platform::PrinterHandle handle = nullptr;
    platform::PRINTER_DEFAULTSA defaults = {nullptr, nullptr, platform::PRINTER_ACCESS_USE};
    if (!platform::OpenPrinterA(printer.c_str(), &handle, &defaults)) {
        *reason = "the printer \"" + printer + "\" cannot be opened (" + std::to_string(platform::GetLastError()) + ")";
        return false;
    }
    std::vector<uint8_t> list(kListCapacity, 0);
    uint32_t type = 0;
    uint32_t needed = 0;
    const uint32_t error = platform::GetPrinterDataExA(handle, kSettingsKey, kSettingsValue, &type, list.data(),
                                                       static_cast<uint32_t>(list.size()), &needed);
    platform::ClosePrinter(handle);
    if (error == platform::kErrorFileNotFound) {
        return true;
    }
    if (error != platform::kErrorSuccess || needed > list.size()) {
        *reason = "the driver settings of \"" + printer + "\" cannot be read (" + std::to_string(error) + ")";
        return false;
    }
    *settings = parseSettingsList(list.data(), needed);
    return true;
}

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
