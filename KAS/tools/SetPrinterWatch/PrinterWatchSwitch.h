#pragma once
// Switches the centre service's supervision of one spooler printer: the printer's bidirectional-
// communication attribute (PRINTER_ATTRIBUTE_ENABLE_BIDI) means "supervised".
#include <cstdint>
#include <string>

namespace printerwatch {

enum class SwitchStatus {
    kDone,
    kCannotOpen,  // the printer cannot be opened with full printer access, or its information not read
    kCannotWrite, // the changed information could not be written
};

// Opens the printer (data type "RAW", no DEVMODE, full access), reads its level-2 information, sets or clears
// the bidi attribute and writes the information back, other fields unchanged. *error receives the platform
// error of a failure. Blocks briefly on the spooler's tables; never throws.
SwitchStatus SwitchPrinterWatch(const std::string& printerName, bool supervised, uint32_t* error);

} // namespace printerwatch
