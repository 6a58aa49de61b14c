#pragma once
// Finding the printer KyvCom talks to when none is named: the first local printer (in the spooler's
// enumeration order) whose driver name begins, with case, with one of the suite's driver-name prefixes.
#include <string>
#include <vector>

namespace kyvcom {

// The suite's driver-name prefixes.
const std::vector<std::string>& SuiteDriverPrefixes();

// True when the driver name begins with one of the suite's prefixes (compared with case).
bool IsSuiteDriver(const std::string& driverName);

enum class DetectStatus { kFound, kNone, kNoMemory, kEnumFailed };

// Lists the local printers at level 2 and gives the first suite printer's name in *printerName.
// kEnumFailed leaves the platform error in *error. Blocks briefly on the spooler's tables.
DetectStatus DetectKyvernPrinter(std::string* printerName, unsigned long* error);

} // namespace kyvcom
