/*
 * Runs one printer query per refresh inside the base class's Refresh, which logs the operation and
 * holds the query back until Initialize has succeeded. The query fills the caller's record through
 * the pointer given to the constructor, so the records must outlive the manager. The false handed
 * to the queries, where InfoRefreshSupervisedManager hands over true, makes them use the direct
 * connection.
 */
#include "InfoRefreshLocalManager.h"

#include "PrinterInformationQueries.h"

namespace coreservices {

InfoRefreshLocalManager::InfoRefreshLocalManager(quillonUI1::ILogger* logger, const QString& printerName,
                                                 RibbonInfo* ribbon, OptionInfo* option, PrinterInfo* printer,
                                                 CleaningInfo* cleaning, StandbyInfo* standby)
    : InfoRefreshManagerBase(logger, u"InfoRefreshLocalManager", printerName, ribbon, option, printer, cleaning,
                             standby) {}

// The queries find the printer by this name alone, so an empty name leaves the manager
// uninitialized and its refreshes fail without a query.
bool InfoRefreshLocalManager::Initialize() {
    return InitializeWhen(!printerName_.isEmpty() && HasRecords());
}

bool InfoRefreshLocalManager::RefreshRibbonInfo() {
    return Refresh(u"RefreshRibbonInfo",
                   [&] { return QueryRibbonInfo(log_.GetLogger(), printerName_, ribbon_, false); });
}

bool InfoRefreshLocalManager::RefreshPrinterOptionInfo() {
    return Refresh(u"RefreshPrinterOptionInfo",
                   [&] { return QueryPrinterOptionInfo(log_.GetLogger(), printerName_, option_, false); });
}

bool InfoRefreshLocalManager::RefreshPrinterInfo() {
    return Refresh(u"RefreshPrinterInfo",
                   [&] { return QueryPrinterInfo(log_.GetLogger(), printerName_, printer_, false); });
}

bool InfoRefreshLocalManager::RefreshPrinterCleaningInfo() {
    return Refresh(u"RefreshPrinterCleaningInfo",
                   [&] { return QueryPrinterCleaningInfo(log_.GetLogger(), printerName_, cleaning_, false); });
}

bool InfoRefreshLocalManager::RefreshPrinterStandbyInfo(bool standbyOnly) {
    return Refresh(u"RefreshPrinterStandbyInfo", [&] {
        return QueryPrinterStandbyInfo(log_.GetLogger(), printerName_, standby_, false, standbyOnly);
    });
}

} // namespace coreservices
