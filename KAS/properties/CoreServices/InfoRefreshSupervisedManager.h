#pragma once
// Refreshes the records from what the centre service publishes in the printer's printer data: it first asks
// the centre service (action 9 on the printer's broker pipe) to read the group from the printer, unless it
// was made without refresh; options are never asked for, the centre keeps them current on its own.
#include "InfoRefreshManagerBase.h"

#include <string>

namespace coreservices {

class InfoRefreshSupervisedManager : public InfoRefreshManagerBase {
public:
    InfoRefreshSupervisedManager(quillonUI1::ILogger* logger, const QString& printerName, bool withoutRefresh,
                                 RibbonInfo* ribbon, OptionInfo* option, PrinterInfo* printer, CleaningInfo* cleaning,
                                 StandbyInfo* standby);

    // Needs all five records (not the printer name).
    bool Initialize() override;
    bool RefreshRibbonInfo() override;
    bool RefreshPrinterOptionInfo() override;
    bool RefreshPrinterInfo() override;
    bool RefreshPrinterCleaningInfo() override;
    bool RefreshPrinterStandbyInfo(bool standbyOnly) override;

    bool IsWithoutRefresh() const { return withoutRefresh_; }

private:
    // Asks the centre service to refresh the group of selector (1 cleaning, 2 identity, 3 ribbon, 4 standby);
    // true at once when made without refresh.
    bool AskCentre(int selector);

    bool withoutRefresh_;
    std::u16string pipeName_;
};

} // namespace coreservices
