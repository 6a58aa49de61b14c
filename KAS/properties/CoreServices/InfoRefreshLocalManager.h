#pragma once
// Refreshes the records from the printer itself: each refresh runs its query over a direct connection.
#include "InfoRefreshManagerBase.h"

namespace coreservices {

class InfoRefreshLocalManager : public InfoRefreshManagerBase {
public:
    InfoRefreshLocalManager(quillonUI1::ILogger* logger, const QString& printerName, RibbonInfo* ribbon,
                            OptionInfo* option, PrinterInfo* printer, CleaningInfo* cleaning, StandbyInfo* standby);

    // Needs a printer name and all five records.
    bool Initialize() override;
    bool RefreshRibbonInfo() override;
    bool RefreshPrinterOptionInfo() override;
    bool RefreshPrinterInfo() override;
    bool RefreshPrinterCleaningInfo() override;
    bool RefreshPrinterStandbyInfo(bool standbyOnly) override;
};

} // namespace coreservices
