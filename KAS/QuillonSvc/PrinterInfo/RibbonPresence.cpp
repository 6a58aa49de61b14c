/*
 * Detects from the polled statuses the moment a printer starts to report no ribbon, and publishes
 * the ribbon group as absent once for it instead of on every poll.
 */
#include "PrinterInfo/RibbonPresence.h"

#include "Logger/ILogger.h"
#include "Printer/PrinterInstance.h"
#include "printerstatus/PrinterStatus.h"

#include <vector>

namespace utility {

void PublishRibbonAbsent(const quillon::PrinterInstance* printer, IPrinterDataPublisher* publisher) {
    if (publisher == nullptr) {
        return;
    }
    std::vector<PrinterDataItem> items;
    items.push_back({1, u"0"});
    for (int id = 2; id <= 9; ++id) {
        items.push_back({id, u" "});
    }
    publisher->Publish(kGroupRibbon, printer->GetName(), items);
}

bool StatusSaysNoRibbon(const quillon::PrinterStatus& status) {
    return status.valid != 0 && (status.rawStatus[9] & 0x01) != 0;
}

bool RibbonPresenceWatch::Follow(quillon::ILogger* logger, const quillon::PrinterInstance* printer,
                                 const quillon::PrinterStatus& status, IPrinterDataPublisher* publisher) {
    // Returns before ribbonOut_ is touched, so an invalid status between two no-ribbon ones does
    // not cause a second publication.
    if (status.valid == 0) {
        return false;
    }
    const bool out = StatusSaysNoRibbon(status);
    const bool taken = out && !ribbonOut_;
    // Stored only after taken has been compared with the previous value. Valid statuses of out,
    // out, in, out return true, false, false, true.
    ribbonOut_ = out;
    if (!taken) {
        return false;
    }
    if (logger != nullptr) {
        logger->Log(u"[%s] [RibbonPresence] [no ribbon] [published absent] [Printer instance: \"%s\"] {%s}", u"DEBUG  ",
                    printer->GetName(), u"utility::RibbonPresenceWatch::Follow");
    }
    PublishRibbonAbsent(printer, publisher);
    return true;
}

} // namespace utility
