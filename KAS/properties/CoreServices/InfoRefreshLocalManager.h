#pragma once
// Refreshes the records from the printer itself: each refresh runs its query over a direct connection.
#include "IInfoRefreshManager.h"

namespace coreservices {

class InfoRefreshLocalManager : public IInfoRefreshManager {
public:
    InfoRefreshLocalManager(quillonUI1::ILogger* logger, const QString& printerName, RibbonInfo* ribbon,
                            OptionInfo* option, PrinterInfo* printer, CleaningInfo* cleaning, StandbyInfo* standby);
    ~InfoRefreshLocalManager() override;

    // Needs a printer name and all five records.
    bool Initialize() override;
    bool RefreshRibbonInfo() override;
    bool RefreshPrinterOptionInfo() override;
    bool RefreshPrinterInfo() override;
    bool RefreshPrinterCleaningInfo() override;
    bool RefreshPrinterStandbyInfo(bool standbyOnly) override;

private:
    template <typename Query> bool Refresh(const char16_t* operation, const char16_t* method, Query query);

    quillonUI1::ILogger* logger_;
    QString printerName_;
    RibbonInfo* ribbon_;
    OptionInfo* option_;
    PrinterInfo* printer_;
    CleaningInfo* cleaning_;
    StandbyInfo* standby_;
    int state_ = 0;
};

} // namespace coreservices
