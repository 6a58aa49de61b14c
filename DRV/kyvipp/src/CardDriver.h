#pragma once
// The one PAPPL driver of the printer application: the suite's card printers. Its data offer every card size
// and the engine's resolution, colour and monochrome, both sides and the card's own options as vendor
// attributes; its raster callbacks collect the pages a job streams and hand them to the spooler as one card
// job (CardJobPrinter.h).
#include <pappl/pappl.h>

namespace kyvipp {

// The driver's name and description as papplMainloop lists them.
constexpr const char* kDriverName = "kyvern_card";
constexpr const char* kDriverDescription = "Kyvern card printer";

// The driver callback of papplSystemSetPrinterDrivers / papplMainloop.
bool CardDriverCallback(pappl_system_t* system, const char* driverName, const char* deviceUri, const char* deviceId,
                        pappl_pr_driver_data_t* data, ipp_t** attrs, void* context);

// The auto-add callback: every kyvern:// device takes the card driver.
const char* CardAutoAddCallback(const char* deviceInfo, const char* deviceUri, const char* deviceId, void* context);

// Brings the printer's vendor defaults in line with its stored settings (they change when the properties
// dialog applies). Cheap when nothing changed.
void RefreshVendorDefaults(pappl_printer_t* printer);

} // namespace kyvipp
