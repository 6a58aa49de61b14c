/*
 * Holds the fixed state, severity, model and brand rows and answers lookups on them by number or
 * by name. The rows are plain arrays; the first lookup that needs them builds ordered maps from
 * them, and later lookups share those maps. Searches by name go through findByName and
 * compareNames, so they accept the same spellings, while searches by number use the map directly.
 * stateName alone reads the state array itself, by index.
 */
#include "DeviceTables.h"

#include <cctype>
#include <map>

namespace kyvio {

// The header declares both names extern, which is what lets other files link to them: a const at
// namespace scope is otherwise private to its file.
const char kManufacturerName[] = "Kyvern_Duvo_Printer";
// The trailing blank is needed: in front of "Oravin" it gives "Kyvern Oravin", which compareNames
// finds equal to the table's "Kyvern_Oravin".
const char kModelNamePrefix[] = "Kyvern ";

namespace {

struct StateRow {
    int code;
    const char* name;
    int severity;
};

constexpr int O = kSeverityOff;
constexpr int R = kSeverityReady;
constexpr int W = kSeverityWarning;
constexpr int E = kSeverityError;

// Row n must hold code n, because stateName uses the code as an index. Change kStateCount together
// with the rows: with too few rows the array would end in null names, which cannot be made into
// strings. The severity comes from the third column and not from the name: 48 has ERR in its name
// and is a warning, 68 has INF and is an error.
const StateRow kStates[kStateCount] = {
    {0, "DEVICE_UNKNOWN", O},
    {1, "DEVICE_UNMANAGED", O},
    {2, "DEVICE_MANAGEMENT_INITIALIZING", O},
    {3, "DEVICE_OFFLINE", O},
    {4, "DEVICE_STANDBY_MODE", R},
    {5, "DEVICE_FULL_SLEEP_MODE", O},
    {6, "DEVICE_READY", R},
    {7, "DEVICE_STATUS_DISABLED", O},
    {8, "DEVICE_BUSY", W},
    {9, "DEVICE_MANAGEMENT_UNINITIALIZED", O},
    {10, "DEVICE_INTERNALERROR", E},
    {11, "DEVICE_ERR_MAGNETIC_DATA", E},
    {12, "DEVICE_INF_ENCODING_RUNNING", R},
    {13, "DEVICE_INF_CLEANING_RUNNING", R},
    {14, "DEVICE_INF_PRINTING_RUNNING", R},
    {15, "DEVICE_INF_MECHANISM_BUSY", W},
    {16, "DEVICE_INF_UPDATING_FIRMWARE", R},
    {17, "LAMINATOR_INF_LAMINATING_RUNNING", R},
    {18, "LAMINATOR_INF_LAMI_CLEANING_RUNNING", R},
    {19, "LAMINATOR_INF_LAMI_UPDATING_FIRMWARE", R},
    {20, "LAMINATOR_INF_LAMINATE_UNKNOWN", W},
    {21, "LAMINATOR_INF_LAMINATE_LOW", R},
    {22, "LAMINATOR_DEF_NO_LAMINATE", W},
    {23, "LAMINATOR_DEF_LAMINATE_END", W},
    {24, "LAMINATOR_ERR_LAMINATE_END", E},
    {25, "LAMINATOR_ERR_LAMINATE", E},
    {26, "LAMINATOR_DEF_LAMINATE_UNSUPPORTED", W},
    {27, "LAMINATOR_ERR_LAMI_MECHANICAL", E},
    {28, "LAMINATOR_DEF_LAMI_COVER_OPEN", W},
    {29, "LAMINATOR_ERR_LAMI_COVER_OPEN", E},
    {30, "LAMINATOR_INF_LAMI_TEMP_NOT_READY", W},
    {31, "LAMINATOR_ERR_LAMI_TEMPERATURE", E},
    {32, "LAMINATOR_DEF_LAMI_HOPPER_FULL", W},
    {33, "TRIVIAL_OPT_OPT1", W},
    {34, "TRIVIAL_OPT_OPT2", W},
    {35, "TRIVIAL_RIBBON_LOW", R},
    {36, "TRIVIAL_DEF_COVER_OPEN", W},
    {37, "TRIVIAL_ERR_FEEDER_ERROR", E},
    {38, "TRIVIAL_ERR_RIBBON_ERROR", E},
    {39, "TRIVIAL_ERR_COVER_OPEN", E},
    {40, "TRIVIAL_DEF_NO_RIBBON", W},
    {41, "TRIVIAL_DEF_FEEDER_EMPTY", W},
    {42, "STDKYVERN_ERR_MECHANICAL", E},
    {43, "STDKYVERN_ERR_RIBBON_ERROR", E},
    {44, "STDKYVERN_ERR_COVER_OPEN", E},
    {45, "STDKYVERN_ERR_HEAD_TEMP", E},
    {46, "STDKYVERN_ERR_NO_OPTION", E},
    {47, "STDKYVERN_ERR_REJECT_BOX_FULL", E},
    {48, "STDKYVERN_ERR_BAD_RIBBON", W},
    {49, "STDKYVERN_ERR_BLANK_TRACK", E},
    {50, "STDKYVERN_ERR_MAGNETIC_DATA", E},
    {51, "STDKYVERN_ERR_READ_MAGNETIC", E},
    {52, "STDKYVERN_ERR_WRITE_MAGNETIC", E},
    {53, "STDKYVERN_DEF_RECEPTACLE_OPEN", W},
    {54, "STDKYVERN_DEF_REJECT_BOX_FULL", W},
    {55, "STDKYVERN_ERR_HOPPER_FULL", E},
    {56, "STDKYVERN_DEF_HOPPER_FULL", W},
    {57, "STDKYVERN_DEF_DUVO_ON_EJECT", W},
    {58, "STDKYVERN_DEF_WAIT_DUVO", W},
    {59, "STDKYVERN_DEF_FEEDER_EMPTY", W},
    {60, "STDKYVERN_DEF_COOLING", W},
    {61, "STDKYVERN_DEF_COVER_OPEN", W},
    {62, "STDKYVERN_DEF_RIBBON_ENDED", W},
    {63, "STDKYVERN_DEF_NO_RIBBON", W},
    {64, "STDKYVERN_DEF_PRINTER_LOCKED", W},
    {65, "STDKYVERN_INF_UNKNOWN_RIBBON1", W},
    {66, "STDKYVERN_INF_WRONG_ZONE_ALERT", W},
    {67, "STDKYVERN_INF_WRONG_ZONE_RIBBON", W},
    {68, "STDKYVERN_INF_WRONG_ZONE_EXPIRED", E},
    {69, "STDKYVERN_INF_CLEANING_REQUIRED", W},
    {70, "STDKYVERN_INF_CLEAN_LAST_OUTWARRANTY", W},
    {71, "STDKYVERN_INF_CLEANING_ADVANCED", W},
    {72, "STDKYVERN_INF_CLEAN_2ND_PASS", R},
    {73, "STDKYVERN_INF_CLEANING", R},
    {74, "STDKYVERN_INF_RIBBON_LOW", W},
    {75, "STDKYVERN_ERR_FEEDER_ERROR", E},
    {76, "STDKYVERN_ERR_RIBBON_ENDED", E},
    {77, "STDKYVERN_OPT_MAGNETIC", W},
    {78, "STDKYVERN_DEF_UNSUPPORTED_RIBBON", W},
    {79, "STDKYVERN_INF_UNKNOWN_RIBBON2", W},
    {80, "STDKYVERN_OPT_FLIP", W},
    {81, "STDKYVERN_NOT_FLIP_ACT", R},
    {82, "STDKYVERN_OPT_EXTENDED_RESOLUTION", W},
    {83, "STDKYVERN_INF_FEEDER_NEAR_EMPTY", W},
    {84, "STDKYVERN_ERR_FEATURE", E},
    {85, "STDKYVERN_DEF_REMOVE_RIBBON", W},
    {86, "STDKYVERN_DEF_POWER_SUPPLY", W},
    {87, "LUNETRA_DEF_FEEDER_EMPTY", W},
    {88, "LUNETRA_ERR_FEEDER_EMPTY", E},
    {89, "LUNETRA_DEF_COVER_OPEN", W},
    {90, "LUNETRA_ERR_COVER_OPEN", E},
    {91, "LUNETRA_DEF_TEMP_TOOLOW", W},
    {92, "LUNETRA_DEF_RIBBON_ENDED", W},
    {93, "LUNETRA_ERR_RIBBON_ENDED", E},
    {94, "LUNETRA_DEF_RIBBON_ERROR", W},
    {95, "LUNETRA_ERR_RIBBON_ERROR", E},
    {96, "LUNETRA_DEF_FILM_ENDED", W},
    {97, "LUNETRA_ERR_FILM_ENDED", E},
    {98, "LUNETRA_DEF_FILM_ERROR", W},
    {99, "LUNETRA_ERR_FILM_ERROR", E},
    {100, "LUNETRA_DEF_RIBBON_FILM_ENDED", W},
    {101, "LUNETRA_ERR_RIBBON_FILM_ENDED", E},
    {102, "LUNETRA_ERR_DUVO_JAM", E},
    {103, "LUNETRA_ERR_SERVICE_CALL", E},
    {104, "LUNETRA_ERR_READ_MAGNETIC", E},
    {105, "LUNETRA_ERR_WRITE_MAGNETIC", E},
    {106, "LUNETRA_ERR_IC_ERROR", E},
    {107, "LUNETRA_INF_UNKNOWN_RIBBON", W},
    {108, "LUNETRA_ERR_MANUAL_REQUIRED", E},
    {109, "LUNETRA_OPT_MAGNETIC", W},
    {110, "LUNETRA_OPT_MAGNETIC_JIS2", W},
};

// Ids start at 1, so 0 is free to mean "no model". The brand text must be one that kBrands lists,
// since Device::brand turns it into an id by name. It need not be how the name begins: 27 is
// "Badgeon_Oravin" with the brand "Veltrup".
const struct {
    int id;
    const char* name;
    const char* brand;
} kModels[] = {
    {1, "Kyvern_Velquin2", "Kyvern"},  {2, "Kyvern_Kestra", "Kyvern"},
    {3, "Kyvern_Oravin", "Kyvern"},    {4, "Kyvern_Dumaro", "Kyvern"},
    {5, "Kyvern_Tessin", "Kyvern"},    {6, "Kyvern_QX100", "Kyvern"},
    {7, "Kyvern_QX100B", "Kyvern"},    {8, "Kyvern_QX200", "Kyvern"},
    {9, "Kyvern_QX200B", "Kyvern"},    {10, "Kyvern_VR500B", "Kyvern"},
    {11, "Kyvern_VR2000B", "Kyvern"},  {12, "Kyvern_QX_Essential", "Kyvern"},
    {13, "Kyvern_QX_Prime", "Kyvern"}, {14, "Kyvern_QX_Max", "Kyvern"},
    {15, "Kyvern_Brovara", "Kyvern"},  {16, "Kyvern_Laminator_Unit", "Kyvern"},
    {17, "Kyvern_Lunetra", "Kyvern"},  {18, "Kyvern_Selbor", "Kyvern"},
    {19, "Kyvern_Quenby", "Kyvern"},   {20, "Kyvern_Oravin_2", "Kyvern"},
    {21, "Pimko100", "Pimko"},         {22, "Pimko200", "Pimko"},
    {23, "Fennor_Access", "Fennor"},   {24, "Fennor_Flex", "Fennor"},
    {25, "Fennor_Duplex", "Fennor"},   {26, "Hollick_ZR5000", "Hollick"},
    {27, "Badgeon_Oravin", "Veltrup"}, {28, "Badgeon_Kestra", "Veltrup"},
};

// Ids start at 1 here too, leaving 0 for a name that matches no brand.
const struct {
    int id;
    const char* name;
} kBrands[] = {{1, "Kyvern"}, {2, "Pimko"}, {3, "Fennor"}, {4, "Hollick"}, {5, "Veltrup"}};

const struct {
    int value;
    const char* name;
} kSeverities[] = {
    {kSeverityOff, "OFF"}, {kSeverityReady, "READY"}, {kSeverityWarning, "WARNING"}, {kSeverityError, "ERROR"}};

std::string blanksForUnderscores(std::string name) {
    for (char& c : name) {
        if (c == '_') {
            c = ' ';
        }
    }
    return name;
}

// The cast matters where char is signed: std::tolower is undefined for a negative value other than
// EOF, which a byte above 127 would become.
int lower(char c) {
    return std::tolower(static_cast<unsigned char>(c));
}

// The ordered maps the lookups walk.
struct Tables {
    std::map<std::string, int> severityByName;
    std::map<int, int> severityByState;
    std::map<std::string, int> stateByName;
    std::map<std::string, int> modelByName;
    std::map<int, std::string> brandByModel;
    std::map<std::string, int> brandByName;

    // Rows are entered by assignment, so if two rows had the same key the later one would silently
    // replace the earlier.
    Tables() {
        for (const auto& s : kSeverities) {
            severityByName[s.name] = s.value;
        }
        for (const auto& s : kStates) {
            severityByState[s.code] = s.severity;
            stateByName[s.name] = s.code;
        }
        for (const auto& m : kModels) {
            // The key is kept with blanks, "Kyvern_Oravin_2" as "Kyvern Oravin 2". This does not
            // narrow the search, as compareNames accepts either spelling.
            modelByName[blanksForUnderscores(m.name)] = m.id;
            brandByModel[m.id] = m.brand;
        }
        for (const auto& b : kBrands) {
            brandByName[b.name] = b.id;
        }
    }
};

const Tables& tables() {
    // Built on the first call; the language guarantees that threads arriving together wait for a
    // single construction.
    static const Tables instance;
    return instance;
}

int findByName(const std::map<std::string, int>& table, const std::string& name) {
    // A plain map.find would compare byte by byte and miss "kyvern oravin 2", so each key is tried
    // with compareNames instead.
    for (const auto& entry : table) {
        if (compareNames(entry.first, name) == 0) {
            return entry.second;
        }
    }
    // For severities and states 0 is also a real value (OFF, DEVICE_UNKNOWN), so there a caller
    // cannot tell those names from one that matched nothing.
    return 0;
}

} // namespace

// Compares the common length first and lets the sizes decide only when that part is equal. Use it
// to test for equality, not to order a map: '_' equals a blank, yet against a digit the blank
// sorts before it and '_' after it, so the order is not consistent.
int compareNames(const std::string& a, const std::string& b) {
    const size_t common = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < common; ++i) {
        const bool aBlank = a[i] == '_' || a[i] == ' ';
        const bool bBlank = b[i] == '_' || b[i] == ' ';
        if (aBlank && bBlank) {
            continue;
        }
        const int ca = lower(a[i]);
        const int cb = lower(b[i]);
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
    }
    // One name is now the beginning of the other, and the shorter sorts first: "QX100" against
    // "QX100B" gives -1, so the two models stay distinct.
    if (a.size() == b.size()) {
        return 0;
    }
    return a.size() < b.size() ? -1 : 1;
}

std::string normalizeName(const std::string& name) {
    size_t start = 0;
    size_t end = name.size();
    // Both loops stop where start meets end, so a text of nothing but white space gives an empty
    // string.
    while (start < end && std::isspace(static_cast<unsigned char>(name[start]))) {
        ++start;
    }
    while (end > start && std::isspace(static_cast<unsigned char>(name[end - 1]))) {
        --end;
    }
    std::string normal = name.substr(start, end - start);
    for (char& c : normal) {
        c = static_cast<char>(lower(c));
    }
    return normal;
}

int stateSeverity(int state) {
    const auto& table = tables().severityByState;
    auto found = table.find(state);
    // A code outside the table counts as OFF and not as an error.
    return found == table.end() ? kSeverityOff : found->second;
}

int severityFromName(const std::string& name) {
    // The name is not trimmed here or in stateFromName: " READY" with a leading blank matches
    // nothing and gives 0.
    return findByName(tables().severityByName, name);
}

int stateFromName(const std::string& name) {
    return findByName(tables().stateByName, name);
}

std::string stateName(int state) {
    // The range test must come first, as it guards the array index: 6 gives "DEVICE_READY", while
    // -1 and 111 give an empty text.
    return state >= 0 && state < kStateCount ? std::string(kStates[state].name) : std::string();
}

int modelFromName(const std::string& name, const std::string& /*manufacturer*/) {
    // Every model has the same manufacturer (kManufacturerName), so the driver's manufacturer that device
    // enumeration passes cannot change the result and is not compared.
    return findByName(tables().modelByName, normalizeName(name));
}

std::string brandNameOf(int model) {
    const auto& table = tables().brandByModel;
    auto found = table.find(model);
    return found == table.end() ? std::string() : found->second;
}

int brandFromName(const std::string& name) {
    return findByName(tables().brandByName, name);
}

} // namespace kyvio
