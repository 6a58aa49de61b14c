/*
 * Builds the default print options of each printer model, and the duplex mode numbers, from one
 * compact list of rows. A row names the tables it belongs to by letter; tableOf collects the rows
 * of one letter, and makeOptionTable derives the model-20 table from the Oravin one.
 * buildDefaultTables must run before the lookups find anything, and releaseDefaultTables takes
 * everything away again. One mutex guards the shared pointer to the finished set, but not the use
 * of what a lookup has returned.
 */
#include "kyvprn/processor/raw/DefaultTables.h"

#include "kyvprn/processor/raw/ModelIds.h"

#include <memory>
#include <mutex>

namespace kyvprn {
namespace processor {
namespace raw {
namespace {

// One row of the tables: the feature, its keyword and the tables (A to G) that have it with that keyword.
struct Entry {
    const char* feature;
    const char* keyword;
    // A feature may have several rows as long as their letters do not overlap. Resolution, for
    // example, has one row for A, one for B and F, and one for C, D and G.
    const char* tables;
};

// Tables A to G: A Pimko models, B Lunetra, C Dumaro, D Oravin, E the model-20 table (D with overrides, built
// by makeOptionTable), F Selbor models, G Kestra. E's column is left out here.
const Entry kEntries[] = {
    {"Duplex", "NONE", "ABCDFG"},
    {"Orientation", "LANDSCAPE_CC90", "ABCDFG"},
    {"FBlackManagement", "ALLBLACKPOINT", "ABCDFG"},
    {"FColorBrightness", "VAL10", "ABCDFG"},
    {"FColorContrast", "VAL10", "ABCDFG"},
    {"FHalftoning", "THRESHOLD", "ABCDFG"},
    {"FPageRotate180", "OFF", "ABCDFG"},
    {"IPostSmoothing", "NOSMOOTH", "ACDFG"},
    {"ISendBlankPanel", "OFF", "ACDFG"},
    {"FMonochromeContrast", "VAL10", "ACDFG"},
    {"IFDarkLevelValue", "VAL200", "ACDFG"},
    {"IGMonochromeSpeed", "VAL10", "ACDG"},
    {"FOverlayContrast", "VAL10", "ACDG"},
    {"FOverlayManagement", "FULLVARNISH", "ACDG"},
    {"IGIQLABY", "VAL10", "ADF"},
    {"IGIQLACY", "VAL10", "ADF"},
    {"IGIQLABM", "VAL10", "ADF"},
    {"IGIQLACM", "VAL10", "ADF"},
    {"IGIQLABC", "VAL10", "ADF"},
    {"IGIQLACC", "VAL10", "ADF"},
    {"IGSendIQLA", "OFF", "ADF"},
    {"IGSendSpoolerSession", "OFF", "ADF"},
    {"IFThresholdValue", "VAL128", "ADF"},
    {"BPageRotate180", "OFF", "BCDF"},
    {"BColorBrightness", "VAL10", "BCDF"},
    {"BColorContrast", "VAL10", "BCDF"},
    {"BBlackManagement", "ALLBLACKPOINT", "BCDF"},
    {"BHalftoning", "THRESHOLD", "BCDF"},
    {"GDuplexType", "DUPLEX_CC", "BCG"},
    {"GMagT1Encoding", "NONE", "BCG"},
    {"GMagT2Encoding", "NONE", "BCG"},
    {"GMagT3Encoding", "NONE", "BCG"},
    {"GPipeDetection", "OFF", "BCG"},
    {"GRibbonType", "RC_YMCK_A", "B"},
    {"PaperSize", "LUNETRACR80", "B"},
    {"FGamma", "OFF", "B"},
    {"BGamma", "OFF", "B"},
    {"FGammaFactor", "VAL10", "B"},
    {"BGammaFactor", "VAL10", "B"},
    {"FBlackPrinting", "OFF", "B"},
    {"BBlackPrinting", "OFF", "B"},
    {"FUvManagement", "NOUV", "B"},
    {"BUvManagement", "NOUV", "B"},
    {"GHighQualityMode", "ON", "CDF"},
    {"IShortPanelShift", "VAL3", "CDFG"},
    {"GShortPanelManagement", "OFF", "CDG"},
    {"BMonochromeContrast", "VAL10", "CDF"},
    {"IBDarkLevelValue", "VAL200", "CDF"},
    {"IBThresholdValue", "VAL128", "CDF"},
    {"BOverlayContrast", "VAL10", "CD"},
    {"BOverlayManagement", "FULLVARNISH", "CD"},
    {"GMagCoercivity", "HICO", "CG"},
    {"IGTextRectErr", "VAL2", "CG"},
    {"GColorProfileMode", "DRIVERPROFILE", "F"},
    {"GColorProfileRendering", "PERCEPTUAL", "F"},
    // The entries that differ between the tables.
    {"Resolution", "DPI300200", "A"},
    {"Resolution", "DPI600", "BF"},
    {"Resolution", "DPI300", "CDG"},
    {"GSmoothing", "STDSMOOTH", "A"},
    {"GSmoothing", "ADVSMOOTH", "BCDF"},
    {"IFBlackLevelValue", "VAL253", "ACDG"},
    {"IFBlackLevelValue", "VAL249", "F"},
    {"IBBlackLevelValue", "VAL253", "CD"},
    {"IBBlackLevelValue", "VAL249", "F"},
};

// Collects the rows whose letters include the one given: for 'B', Resolution becomes DPI600, while
// IFBlackLevelValue is absent because none of its rows lists B. No row carries an E, so that
// letter would give an empty table.
OptionTable tableOf(char letter) {
    OptionTable table;
    for (const Entry& e : kEntries) {
        for (const char* t = e.tables; *t != '\0'; ++t) {
            if (*t == letter) {
                // If two rows gave the same feature to one letter, the later row would win without
                // notice.
                table[e.feature] = e.keyword;
            }
        }
    }
    return table;
}

// The model-20 table: the Oravin table with these options.
const std::vector<std::pair<std::string, std::string>> kModel20Overrides = {
    {"GColorProfileMode", "DRIVERPROFILE"},
    {"GColorProfileRendering", "PERCEPTUAL"},
    {"GPrintingMode", "D2T2"},
    {"GRwDuvo", "MBLACK"},
    {"BOverlaySecondManagement", "FULLVARNISH"},
    {"BRwManagement", "FULLREWRITE"},
    {"IBBlackLevelValue", "VAL249"},
    {"FOverlaySecondManagement", "FULLVARNISH"},
    {"FRwManagement", "FULLREWRITE"},
    {"IFBlackLevelValue", "VAL249"},
};

// The two maps are built and released as one, so a lookup finds both or neither.
struct Tables {
    std::map<int32_t, OptionTable> models;
    std::map<std::string, uint32_t> duplex;
};

std::mutex gLock;
std::unique_ptr<Tables> gTables;
// Gives duplexModes something to refer to while no tables exist.
const std::map<std::string, uint32_t> kNoDuplexModes;
} // namespace

OptionTable makeOptionTable(const OptionTable& base,
                            const std::vector<std::pair<std::string, std::string>>& overrides) {
    // Works on a copy, so the base stays as it was. An override replaces or adds: on the Oravin
    // table, IFBlackLevelValue changes from VAL253 to VAL249, and GColorProfileMode, which that
    // table lacks, is added.
    OptionTable table = base;
    for (const auto& o : overrides) {
        table[o.first] = o.second;
    }
    return table;
}

void buildDefaultTables() {
    std::lock_guard<std::mutex> guard(gLock);
    // A repeated call changes nothing, so pointers handed out after the first build stay valid.
    if (gTables) {
        return;
    }
    // Filled as a local object and moved into place at the end. If an allocation throws on the
    // way, gTables stays null and the build can be tried again.
    auto tables = std::make_unique<Tables>();
    const OptionTable b = tableOf('B');
    const OptionTable a = tableOf('A');
    const OptionTable c = tableOf('C');
    const OptionTable d = tableOf('D');
    const OptionTable e = makeOptionTable(d, kModel20Overrides);
    const OptionTable f = tableOf('F');
    const OptionTable g = tableOf('G');
    // Each model gets a copy of its own, also where two models share a table, as the two Pimko and
    // the two Selbor models do.
    tables->models = {{model::kPimko, a},  {model::kPimkoSecond, a}, {model::kLunetra, b},
                      {model::kDumaro, c}, {model::kOravin, d},      {model::kModel20, e},
                      {model::kKestra, g}, {model::kSelbor, f},      {model::kSelborSecond, f}};
    // The four duplex modes are separate bits, 1, 2, 4 and 8, and no duplex is 0.
    tables->duplex = {{"NoDuplex", 0}, {"DUPLEX_MM", 1}, {"DUPLEX_MC", 2}, {"DUPLEX_CM", 4}, {"DUPLEX_CC", 8}};
    gTables = std::move(tables);
}

// Ends the life of every pointer from defaultTableOf and every reference from duplexModes to the
// built map, so callers must be done with them first. A later build creates new maps.
void releaseDefaultTables() {
    std::lock_guard<std::mutex> guard(gLock);
    gTables.reset();
}

bool defaultTablesBuilt() {
    std::lock_guard<std::mutex> guard(gLock);
    return gTables != nullptr;
}

// Null means either that the tables are not built or that the model has none; defaultTablesBuilt
// tells the two apart. The pointer leads into the shared set and is not the caller's to delete.
const OptionTable* defaultTableOf(int32_t model) {
    std::lock_guard<std::mutex> guard(gLock);
    if (!gTables) {
        return nullptr;
    }
    auto found = gTables->models.find(model);
    return found == gTables->models.end() ? nullptr : &found->second;
}

// Without built tables the result is an empty map, so the caller can search it without a check.
// The reference does not switch to the real map after a build; the function has to be called
// again.
const std::map<std::string, uint32_t>& duplexModes() {
    std::lock_guard<std::mutex> guard(gLock);
    return gTables ? gTables->duplex : kNoDuplexModes;
}

} // namespace raw
} // namespace processor
} // namespace kyvprn
