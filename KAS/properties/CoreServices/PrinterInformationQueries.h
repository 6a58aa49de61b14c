#pragma once
// Reading what the printer knows about itself into the information records, two ways: with fromPrinterData
// false over a direct connection of its own (inside the error-management bracket), with fromPrinterData true
// from the printer-data group the centre service publishes, sending nothing. A query returns true when the
// record holds values of this call; on false the record holds the query's failure defaults. The calls block
// the caller's thread for the whole exchange and share nothing.
#include "PrinterInformation.h"

#include <QString>

namespace quillonUI1 {
class ILogger;
}

namespace coreservices {

class IDeviceCommunicationManager;

// The printer's error-management value ("Rem;1", 3000 ms): true with *value when the answer begins with a
// decimal number; a failed send, "Time out" or any answer that is not a number fails and leaves *value.
bool GetErrorManagementValue(IDeviceCommunicationManager* connection, int* value);
// "Pem;value;V" with the time-out: true only when the printer answered exactly "OK".
// *sent (when given) tells whether the command went to the printer: false when the connection took nothing
// more (after a command the printer never answered) or the exchange failed.
bool SetErrorManagementValue(IDeviceCommunicationManager* connection, int value, int timeoutMs, bool* sent = nullptr);

bool QueryRibbonInfo(quillonUI1::ILogger* logger, const QString& printerName, RibbonInfo* info, bool fromPrinterData);
bool QueryPrinterOptionInfo(quillonUI1::ILogger* logger, const QString& printerName, OptionInfo* info,
                            bool fromPrinterData);
bool QueryPrinterCleaningInfo(quillonUI1::ILogger* logger, const QString& printerName, CleaningInfo* info,
                              bool fromPrinterData);
// standbyOnly: the standby-only refresh, which leaves item 2 as it was on success.
bool QueryPrinterStandbyInfo(quillonUI1::ILogger* logger, const QString& printerName, StandbyInfo* info,
                             bool fromPrinterData, bool standbyOnly);
bool QueryPrinterInfo(quillonUI1::ILogger* logger, const QString& printerName, PrinterInfo* info, bool fromPrinterData);

} // namespace coreservices
