#pragma once
// The per-ribbon copies of the ribbon-dependent driver settings in the spooler's printer data, and the driver's
// current ribbon code. Run on the caller's thread, hold no lock and never throw.
#include <cstddef>

namespace utility {

// Room of a driver ribbon code with its terminator.
constexpr size_t kDriverRibbonCodeSize = 26;

// The driver ribbon code ("GRibbonType" of the driver's "QLSettings") of the spooler printer, into destination
// (kDriverRibbonCodeSize bytes). False when the printer cannot be opened, the value cannot be loaded, the key
// is absent or its code does not fit.
bool GetDriverRibbonType(const char* printerName, char* destination);

// Copies the ribbon-dependent settings from "QLSettings" to the value valueName (Save) or back (Load), each
// key the source holds; the other keys of the destination are kept. Nothing is stored when the source cannot
// be loaded, or when the destination exists but cannot be read (it is only created when absent).
void SaveRibbonSettings(const char* printerName, const char* valueName);
void LoadRibbonSettings(const char* printerName, const char* valueName);

} // namespace utility
