#pragma once
// What the status manager, the printer events and the print-checkpoint supervision use of the printer
// information: the service's printer-data publisher, a printer's driver ribbon settings, the automatic ribbon
// mode and the magnetic-track settings after a printer initialisation. The per-ribbon copies of the driver
// settings (utility::GetDriverRibbonType, SaveRibbonSettings, LoadRibbonSettings) come with it.
#include "PrinterInfo/RibbonSettingsCopies.h"
#include "PrinterInfo/IDriverRibbonSettings.h"
#include "PrinterInfo/IPrinterDataPublisher.h"

#include <cstdint>
#include <memory>

namespace quillon {
class ILogger;
class PrinterInstance;
} // namespace quillon

namespace utility {

// The publisher into the spooler's printer data of the printers (the printer-data groups). Lives as long as
// the process; thread-safe.
IPrinterDataPublisher* ServicePrinterDataPublisher();

// The driver ribbon settings of one printer, over its settings handle; null when the printer has none.
std::unique_ptr<IDriverRibbonSettings> BuildDriverRibbonSettings(quillon::ILogger* logger,
                                                                 const quillon::PrinterInstance* printer);

// 1 when the driver of the printer selects the ribbon automatically ("UIRibbonMode" is "1"), else 0.
int IsRibbonAutomaticMode(const quillon::PrinterInstance* printer);

// Applies the magnetic-track coding settings after a printer initialisation, from the 32 status bytes.
void ManageMagTrackSettings(const uint8_t* rawStatus, const quillon::PrinterInstance* printer);

} // namespace utility
