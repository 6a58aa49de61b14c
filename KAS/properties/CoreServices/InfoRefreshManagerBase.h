#pragma once
// What the refresh managers share: the printer, the caller's five records, the state word (0 created, 1
// initialized) and the entry and outcome lines of each operation under the manager's class name.
#include "IInfoRefreshManager.h"
#include "ServiceLog.h"

namespace coreservices {

class InfoRefreshManagerBase : public IInfoRefreshManager {
public:
    ~InfoRefreshManagerBase() override;

protected:
    InfoRefreshManagerBase(quillonUI1::ILogger* logger, const char16_t* className, const QString& printerName,
                           RibbonInfo* ribbon, OptionInfo* option, PrinterInfo* printer, CleaningInfo* cleaning,
                           StandbyInfo* standby);

    // Initialize: true at once when initialized, else initialized when ready holds.
    bool InitializeWhen(bool ready);
    bool HasRecords() const;
    // One refresh: fails at once unless initialized, else the result of run.
    template <typename Run> bool Refresh(const char16_t* operation, Run run) {
        log_.Step(kLevelInfo, operation);
        bool refreshed = state_ == 1 && run();
        log_.Step(kLevelInfo, operation, ComponentLog::Outcome(refreshed));
        return refreshed;
    }

    ComponentLog log_;
    QString printerName_;
    RibbonInfo* ribbon_;
    OptionInfo* option_;
    PrinterInfo* printer_;
    CleaningInfo* cleaning_;
    StandbyInfo* standby_;
    int state_ = 0;
};

} // namespace coreservices
