#include "CentreState.h"

#include "CardJobPrinter.h"
#include "PrinterSettings.h"

#include "platform/MachineRoot.h"
#include "platform/Spooler.h"
#include "platform/Text.h"
#include "platform/WinError.h"

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace kyvipp {
namespace {

constexpr const char* kPublishedKey = "DsUser";
constexpr int kRibbonLowPercent = 10;

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    const size_t last = text.find_last_not_of(' ');
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

bool WholeNumber(const std::string& text, long* value) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    *value = std::strtol(text.c_str(), &end, 10);
    return end != nullptr && *end == '\0';
}

} // namespace

std::map<std::string, std::string> ReadPublishedGroup(const std::string& printer, const std::string& valueName) {
    std::map<std::string, std::string> group;
    platform::spooler::PrinterDataValue value;
    if (platform::spooler::GetPrinterDataValue(printer, kPublishedKey, valueName, &value) != platform::kErrorSuccess) {
        return group;
    }
    const std::string text = StoredMultiString(value.type, value.data);
    std::vector<std::string> items;
    size_t at = 0;
    while (at < text.size()) {
        const size_t zero = text.find('\0', at);
        const size_t end = zero == std::string::npos ? text.size() : zero;
        if (end == at) {
            break;
        }
        items.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    for (size_t i = 0; i + 1 < items.size(); i += 2) {
        group[items[i]] = items[i + 1];
    }
    return group;
}

std::string CentreModelName(const std::string& printer) {
    const auto identity = ReadPublishedGroup(printer, "UIPrinterInfo");
    auto model = identity.find("UIPrinterModel");
    if (model == identity.end() || Trimmed(model->second).empty() || model->second == "<re>") {
        return "";
    }
    return "Kyvern " + Trimmed(model->second);
}

int RibbonLevel(const std::map<std::string, std::string>& ribbon) {
    auto present = ribbon.find("UIRibbonBrand");
    auto left = ribbon.find("UIRibbonCap");
    auto capacity = ribbon.find("UIRibbonCap1");
    if (present == ribbon.end()) {
        return -1;
    }
    if (present->second == "0") {
        return 0; // no ribbon in the printer
    }
    long remaining = 0, total = 0;
    if (left == ribbon.end() || capacity == ribbon.end() || !WholeNumber(left->second, &remaining) ||
        !WholeNumber(capacity->second, &total) || total <= 0 || remaining < 0) {
        return -1;
    }
    return static_cast<int>(remaining >= total ? 100 : remaining * 100 / total);
}

void UpdatePrinterFromCentre(pappl_printer_t* printer) {
    const std::string name = SpoolerPrinterOf(printer);
    if (name.empty()) {
        return;
    }
    pappl_preason_t add = PAPPL_PREASON_NONE;
    platform::spooler::PrinterRecord record;
    if (platform::spooler::GetPrinterRecord(name, &record) == platform::kErrorSuccess) {
        if ((record.attributes & platform::spooler::kAttributeWorkOffline) != 0 ||
            (record.status & platform::spooler::kStatusOffline) != 0) {
            add |= PAPPL_PREASON_OFFLINE;
        }
        if ((record.status & platform::spooler::kStatusError) != 0) {
            add |= PAPPL_PREASON_OTHER;
        }
    }
    const int level = RibbonLevel(ReadPublishedGroup(name, "UIRibbonInfo"));
    if (level == 0) {
        add |= PAPPL_PREASON_MARKER_SUPPLY_EMPTY;
    } else if (level > 0 && level <= kRibbonLowPercent) {
        add |= PAPPL_PREASON_MARKER_SUPPLY_LOW;
    }
    const pappl_preason_t managed = PAPPL_PREASON_OFFLINE | PAPPL_PREASON_OTHER | PAPPL_PREASON_MARKER_SUPPLY_EMPTY |
                                    PAPPL_PREASON_MARKER_SUPPLY_LOW;
    papplPrinterSetReasons(printer, add, managed & ~add);

    pappl_supply_t supply{};
    supply.color = PAPPL_SUPPLY_COLOR_MULTIPLE;
    std::snprintf(supply.description, sizeof(supply.description), "Ribbon");
    supply.is_consumed = true;
    supply.level = level;
    supply.type = PAPPL_SUPPLY_TYPE_INK_RIBBON;
    pappl_supply_t current[4];
    const int count = papplPrinterGetSupplies(printer, 4, current);
    if (count != 1 || current[0].level != supply.level) {
        papplPrinterSetSupplies(printer, 1, &supply);
    }
}

std::string TestCardPath() {
    const std::string path = platform::ProgramFile("Images/TestCard.png");
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? path : "";
}

} // namespace kyvipp
