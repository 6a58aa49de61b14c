/*
 * Picks the named lists that a connector type and direction need, fetches them through a
 * MapFileCache and hands them to a new ValueFormattor. The folder overload makes a cache for a
 * single call and delegates to the cache overload. There the registry type takes one list from its
 * own file, while the printer, driver and user-interface types take three from the formats file. A
 * type without lists still gets a formatter, so a null result means that a list or memory was
 * missing.
 */
#include "FactoryValueFormattor.h"

#include "KyvSettingLog.h"
#include "Setting/ConnectorDescriptor.h"

#include <new>

namespace KyvSettingInternal {

namespace {

constexpr const char* kFormatsFileKey = "formats_map_file";
constexpr const char* kFormatsFileDefault = "formats.xml";
constexpr const char* kRegistryFileKey = "reg_map_file";
constexpr const char* kRegistryFileDefault = "registry_map.xml";

// The lists of one connector type and direction, in the order first value map, format map, second value map.
// The names differ in the place of the direction letter and are used exactly as written. The three lists of a
// build are read from one reading of the file.
struct Lists {
    const char* first;
    const char* format;
    const char* second;
};

// Leaves *lists untouched and answers false for a type that has no lists in the formats file. The
// registry type would end there too, but Build handles it before calling. Both driver types share
// one set: kDriverDocument with reading false gives "ValDrvW1", "FmtDrvW" and "ValDrvW2".
bool ListsOf(int type, bool reading, Lists* lists) {
    switch (type) {
    case ConnectorDescriptor::kPrinter:
        *lists = reading ? Lists{"ValPrn1R", "FmtPrnR", "ValPrn2R"} : Lists{"ValPrn1W", "FmtPrnW", "ValPrn2W"};
        return true;
    case ConnectorDescriptor::kDriver:
    case ConnectorDescriptor::kDriverDocument:
        *lists = reading ? Lists{"ValDrv1R", "FmtDrvR", "ValDrv2R"} : Lists{"ValDrvW1", "FmtDrvW", "ValDrvW2"};
        return true;
    case ConnectorDescriptor::kUserInterface:
        *lists = reading ? Lists{"ValQL11R", "FmtQL1R", "ValQL12R"} : Lists{"ValQL1W1", "FmtQL1W", "ValQL1W2"};
        return true;
    default:
        return false;
    }
}

// Build calls this only for types that need lists, so the default branch stands for kDriver and
// kDriverDocument.
void LogBuildFailure(int type) {
    switch (type) {
    case ConnectorDescriptor::kPrinter:
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, nullptr,
                       "FactoryValueFormattor::Build failed : unable to load map (Printer)");
        break;
    case ConnectorDescriptor::kUserInterface:
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, nullptr, "FactoryValueFormattor::Build failed : unable to load map (QL1)");
        break;
    case ConnectorDescriptor::kRegistry:
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, nullptr, "FactoryValueFormattor::Build failed : unable to load map (Reg)");
        break;
    default:
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, nullptr, "FactoryValueFormattor::Build failed : unable to load map (Driver)");
        break;
    }
}

// The order here is first, second, format, as in the ValueFormattor constructor, whereas Lists
// holds the format in the middle. All three have the same type, so the compiler would accept a
// swap.
std::unique_ptr<ValueFormattor> MakeFormattor(std::shared_ptr<const ValueFormattor::TextMap> first,
                                              std::shared_ptr<const ValueFormattor::TextMap> second,
                                              std::shared_ptr<const ValueFormattor::TextMap> format) {
    try {
        return std::make_unique<ValueFormattor>(std::move(first), std::move(second), std::move(format));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace

std::unique_ptr<ValueFormattor> FactoryValueFormattor::Build(MapFileCache& files, int type, bool reading) {
    if (type == ConnectorDescriptor::kRegistry) {
        std::string file = KyvBase_GetConfig(kRegistryFileKey, kRegistryFileDefault);
        auto map = files.StringList(file, "RegistryMap");
        if (map == nullptr) {
            LogBuildFailure(type);
            return nullptr;
        }
        // Without a format map, Format stops after the first lookup, so registry texts are only
        // translated by name.
        return MakeFormattor(std::move(map), nullptr, nullptr);
    }
    Lists lists{};
    if (!ListsOf(type, reading, &lists)) {
        // Not a failure: with three null maps the formatter returns each value as it came.
        return MakeFormattor(nullptr, nullptr, nullptr);
    }
    std::string file = KyvBase_GetConfig(kFormatsFileKey, kFormatsFileDefault);
    auto first = files.StringList(file, lists.first);
    auto format = files.StringList(file, lists.format);
    auto second = files.StringList(file, lists.second);
    if (first == nullptr || format == nullptr || second == nullptr) {
        LogBuildFailure(type);
        return nullptr;
    }
    return MakeFormattor(std::move(first), std::move(second), std::move(format));
}

std::unique_ptr<ValueFormattor> FactoryValueFormattor::Build(const std::u16string& folder, int type, bool reading) {
    try {
        // The cache lives only for this call; the formatter holds its lists through shared
        // pointers.
        MapFileCache files(folder);
        return Build(files, type, reading);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace KyvSettingInternal
