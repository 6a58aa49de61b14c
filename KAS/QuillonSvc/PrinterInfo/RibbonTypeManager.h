#pragma once
// Ribbon type management: finds out which ribbon the printer holds, acknowledges a ribbon change, tells the
// printer the ribbon type in automatic ribbon mode, and brings the driver's ribbon settings in line. Runs on the
// caller's open session (time-out set by the caller), on the caller's thread; takes no lock; never throws.
#include "BidiCom/ComRequest.h"
#include "BidiCom/IBidiCom.h"
#include "PrinterInfo/IDriverRibbonSettings.h"

namespace quillon {
class ILogger;
class PrinterInstance;
} // namespace quillon

namespace utility {

// acknowledge: true when the printer may hold a new ribbon whose change is to be acknowledged and whose
// driver settings are to be updated; false reads the type only. ribbonKnown: 1 a maker's ribbon, else 0;
// ribbonType: the type number the ribbon list knows, else -1. settings may be null: then the automatic ribbon
// mode counts as off and no driver setting is touched.
void ManageRibbonType(quillon::ILogger* logger, const quillon::PrinterInstance* printer, quillon::IBidiCom* com,
                      quillon::ComRequest* request, bool acknowledge, int* ribbonKnown, int* ribbonType,
                      IDriverRibbonSettings* settings);

} // namespace utility
