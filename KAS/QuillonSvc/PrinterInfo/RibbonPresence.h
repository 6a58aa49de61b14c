#pragma once
// The ribbon taken out, as the printer's status tells it. A printer reports no ribbon in its status (raw byte 9
// bit 0x01) and nothing else: it reports no ribbon change (that comes when a ribbon is fitted), and there is
// nothing to read of a ribbon that is not there. The status manager follows each polled status through a
// RibbonPresenceWatch, which publishes the printer's ribbon group as absent when the printer starts reporting no
// ribbon: item 1 "0" and the other items blank, as the ribbon information reader publishes a ribbon that is not
// known. No command is sent and no session opened, so a client holding the printer (a cleaning wizard that asked
// for the ribbon out) keeps it. A ribbon fitted again is read by the ribbon refresh that its ribbon change starts.
// Runs on the caller's thread; takes no lock; never throws.
#include "PrinterInfo/IPrinterDataPublisher.h"

namespace quillon {
class ILogger;
class PrinterInstance;
class PrinterStatus;
} // namespace quillon

namespace utility {

// Publishes the ribbon group of the printer as a ribbon that is not there (item 1 "0", items 2 to 9 " ").
// publisher may be null (nothing published).
void PublishRibbonAbsent(const quillon::PrinterInstance* printer, IPrinterDataPublisher* publisher);

// True when the status is valid and reports no ribbon (raw byte 9 bit 0x01).
bool StatusSaysNoRibbon(const quillon::PrinterStatus& status);

class RibbonPresenceWatch {
public:
    // Follows one polled status of the printer: when it is valid and says no ribbon while the last valid status
    // followed did not (or none was followed yet), logs "[RibbonPresence] [no ribbon] [published absent]" and
    // publishes the ribbon group as absent; true then. A status that is not valid changes nothing. logger may be
    // null.
    bool Follow(quillon::ILogger* logger, const quillon::PrinterInstance* printer, const quillon::PrinterStatus& status,
                IPrinterDataPublisher* publisher);

private:
    bool ribbonOut_ = false;
};

} // namespace utility
