#pragma once
// The spooler printers that the printer application makes IPP printers of: those whose driver is one of the
// suite's card-printer drivers (its maker is "Kyvern", or its filter is the rendering engine).
#include "platform/Spooler.h"

#include <string>
#include <vector>

namespace kyvipp {

bool IsSuiteDriver(const platform::spooler::DriverRecord& driver);

// The names of the suite's printers in the spooler's order; false (and *names untouched) when the spooler's
// tables cannot be read.
bool ListSuitePrinters(std::vector<std::string>* names);

} // namespace kyvipp
