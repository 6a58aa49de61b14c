#pragma once
// The printer-information readers: each sends a fixed set of read commands on the caller's open session,
// and publishes what it read as one printer-data group of the printer. The caller opens the session and sets
// the read time-out (2000 ms) before, and restores it and closes the session after. A value that could not be
// read is published as a fixed text ("<re>" for identity and ribbon items, "/" for cleaning counters, "1800"
// and "600" for the stand-by delay and time), never left empty. They run on the caller's thread, hold no lock,
// raise nothing and report their outcome only in the log and in what they publish. logger and publisher may be
// null (nothing logged / nothing published); every other pointer must be valid for the call.
#include "BidiCom/ComRequest.h"
#include "BidiCom/IBidiCom.h"
#include "PrinterInfo/IPrinterDataPublisher.h"

namespace quillon {
class ILogger;
class PrinterInstance;
} // namespace quillon

namespace utility {

// Ribbon group (bit 8): present flag, reference, type, progress, capacity, internal code, serial number, K7,
// label. ribbonKnown 0 publishes "0" and blanks without a command; progressOnly non-zero reads and publishes
// only the progress (item 4).
void GetRibbonInfo(quillon::ILogger* logger, const quillon::PrinterInstance* printer, quillon::IBidiCom* com,
                   quillon::ComRequest* request, int ribbonType, int ribbonKnown, int progressOnly,
                   IPrinterDataPublisher* publisher);

// Cleaning group (bit 1): four counters ("/" when unreadable) and the cleaning state from the status.
void GetCleaningInfo(quillon::ILogger* logger, const quillon::PrinterInstance* printer, quillon::IBidiCom* com,
                     quillon::ComRequest* request, IPrinterDataPublisher* publisher);

// Stand-by group (bit 16): delay switch, delay, time switch, time, both-off flag.
void GetStandbyInfo(quillon::ILogger* logger, const quillon::PrinterInstance* printer, quillon::IBidiCom* com,
                    quillon::ComRequest* request, IPrinterDataPublisher* publisher);

// Identity group (bit 4): 35 items; countersOnly non-zero reads and publishes only ids 19 to 22.
void GetPrinterInfo(quillon::ComRequest* request, quillon::ILogger* logger, const quillon::PrinterInstance* printer,
                    quillon::IBidiCom* com, int countersOnly, IPrinterDataPublisher* publisher);

// Identity ids 23, 24 and 26 (flip-over module).
void GetPrinterFlipInfo(quillon::ComRequest* request, quillon::ILogger* logger, const quillon::PrinterInstance* printer,
                        quillon::IBidiCom* com, IPrinterDataPublisher* publisher);

// Identity ids 35 and 26 (colour module).
void GetPrinterColorInfo(quillon::ComRequest* request, quillon::ILogger* logger,
                         const quillon::PrinterInstance* printer, quillon::IBidiCom* com,
                         IPrinterDataPublisher* publisher);

} // namespace utility
