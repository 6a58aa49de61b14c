#include "PrinterInfo/PrinterInfoServices.h"

namespace utility {

IPrinterDataPublisher* ServicePrinterDataPublisher() { return nullptr; }

std::unique_ptr<IDriverRibbonSettings> BuildDriverRibbonSettings(quillon::ILogger*, const quillon::PrinterInstance*) {
    return nullptr;
}

int IsRibbonAutomaticMode(const quillon::PrinterInstance*) { return 0; }

void ManageMagTrackSettings(const uint8_t*, const quillon::PrinterInstance*) {}

} // namespace utility
