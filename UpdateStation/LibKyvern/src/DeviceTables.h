#pragma once
// The library's fixed tables: 111 state codes with their names and severities, the severities, 28 printer
// models with their brands, and the 5 brands. Built once, only read afterwards (thread-safe to read).
//
// Names are compared with compareNames: ASCII case ignored, '_' and a blank counted as equal. Every lookup
// walks its table in key order, returns the first match and never fails (0, or an empty text, when nothing
// matches).
#include <string>

namespace kyvio {

// Severities.
constexpr int kSeverityOff = 0;
constexpr int kSeverityReady = 1;
constexpr int kSeverityWarning = 2;
constexpr int kSeverityError = 3;

// The state codes the library itself yields or tests for by number.
constexpr int kStateUnknown = 0;
constexpr int kStateUnmanaged = 1;
constexpr int kStateOffline = 3;
constexpr int kStateReady = 6;
constexpr int kStateStatusDisabled = 7;
constexpr int kStateCount = 111;

// Model ids the library selects behaviour by.
constexpr int kModelVelquin2 = 1; // reports its status as legacy text
constexpr int kModelOravin = 3;

// The manufacturer name every model has.
extern const char kManufacturerName[];
// Put in front of a model name that matched nothing ("Oravin" -> "Kyvern Oravin").
extern const char kModelNamePrefix[];

// 0 when equal; otherwise orders like a string comparison of the lower-case forms.
int compareNames(const std::string& a, const std::string& b);
// ASCII lower case, leading and trailing white space removed.
std::string normalizeName(const std::string& name);

int stateSeverity(int state);
int severityFromName(const std::string& name);
int stateFromName(const std::string& name);
// The name of a state code as the table writes it; empty for a code outside 0..110.
std::string stateName(int state);
// The model id of a model name; manufacturer (may be empty) does not change the result.
int modelFromName(const std::string& name, const std::string& manufacturer);
// The brand name of a model id; empty when the model has none.
std::string brandNameOf(int model);
int brandFromName(const std::string& name);

} // namespace kyvio
