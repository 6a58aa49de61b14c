#pragma once
// The default print options of each printer family: the keyword a feature takes when a job does not give it,
// in one table a family, picked by printer-model id. The tables are built once when the program starts
// (buildDefaultTables) and released when it ends (releaseDefaultTables); in between they are only read, from
// any thread.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kyvprn {
namespace processor {
namespace raw {

// Feature name -> keyword.
using OptionTable = std::map<std::string, std::string>;

// A copy of base in which each override is stored under its name (a new entry or a replaced keyword).
OptionTable makeOptionTable(const OptionTable& base, const std::vector<std::pair<std::string, std::string>>& overrides);

// Builds the seven tables, the model map and the duplex-mode map; a second call does nothing. Thread-safe.
void buildDefaultTables();
// Releases them; look-ups then find nothing until the next build.
void releaseDefaultTables();
bool defaultTablesBuilt();

// The table of a model id, or null when the model has none (or the tables are not built). The pointer stays
// valid until releaseDefaultTables.
const OptionTable* defaultTableOf(int32_t model);

// Duplex keyword -> bit ("NoDuplex" 0, "DUPLEX_MM" 1, "DUPLEX_MC" 2, "DUPLEX_CM" 4, "DUPLEX_CC" 8; M monochrome,
// C colour, the front first); empty until built.
const std::map<std::string, uint32_t>& duplexModes();

} // namespace raw
} // namespace processor
} // namespace kyvprn
