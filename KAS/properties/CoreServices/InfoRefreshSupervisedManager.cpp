/*
 * Refreshes the caller's records in two stages: AskCentre has the centre service reread a group
 * over the broker pipe, then the matching query takes the published values, told to do so by the
 * argument true. A failed first stage ends the refresh before the query, so the record is not
 * filled from values the centre did not just renew. Options use the second stage alone.
 */
#include "InfoRefreshSupervisedManager.h"

#include "BrokerConnection.h"
#include "PrinterIdLookup.h"
#include "PrinterInformationQueries.h"
#include "PrinterQuerySupport.h"

namespace coreservices {

namespace {

constexpr int32_t kActionRefresh = 9;
// The selectors travel in refreshSelector and have to stay the numbers the centre service knows.
constexpr int kSelectorCleaning = 1;
constexpr int kSelectorIdentity = 2;
constexpr int kSelectorRibbon = 3;
constexpr int kSelectorStandby = 4;
// The centre reads the whole group from the printer before it answers.
constexpr int kRefreshAnswerTimeoutMs = 180000;

} // namespace

InfoRefreshSupervisedManager::InfoRefreshSupervisedManager(quillonUI1::ILogger* logger, const QString& printerName,
                                                           bool withoutRefresh, RibbonInfo* ribbon, OptionInfo* option,
                                                           PrinterInfo* printer, CleaningInfo* cleaning,
                                                           StandbyInfo* standby)
    : InfoRefreshManagerBase(logger, u"InfoRefreshSupervisedManager", printerName, ribbon, option, printer, cleaning,
                             standby),
      withoutRefresh_(withoutRefresh) {}

bool InfoRefreshSupervisedManager::Initialize() {
    return InitializeWhen(HasRecords());
}

bool InfoRefreshSupervisedManager::AskCentre(int selector) {
    if (withoutRefresh_) {
        return true;
    }
    char16_t id[kPrinterIdUnits] = {};
    // The pipe is named after the printer's id, not its name. Without an id there is no pipe to
    // ask, so the refresh fails here.
    if (!ReadPrinterId(WideName(printerName_), id)) {
        return false;
    }
    pipeName_ = kBrokerPipePrefix + std::u16string(id);
    centrepipes::SDKComMessage record;
    record.action = kActionRefresh;
    record.refreshSelector = selector;
    record.withSession = 1;
    BrokerConnection connection(pipeName_, BrokerConnection::Retry::kSingleRecord, kRefreshAnswerTimeoutMs);
    // The centre answers in the same record. Both must hold: the exchange went through and the
    // centre set a nonzero result.
    return connection.Exchange(&record) && record.result != 0;
}

bool InfoRefreshSupervisedManager::RefreshRibbonInfo() {
    return Refresh(u"RefreshRibbonInfo", [&] {
        return AskCentre(kSelectorRibbon) && QueryRibbonInfo(log_.GetLogger(), printerName_, ribbon_, true);
    });
}

bool InfoRefreshSupervisedManager::RefreshPrinterOptionInfo() {
    return Refresh(u"RefreshPrinterOptionInfo",
                   [&] { return QueryPrinterOptionInfo(log_.GetLogger(), printerName_, option_, true); });
}

bool InfoRefreshSupervisedManager::RefreshPrinterInfo() {
    return Refresh(u"RefreshPrinterInfo", [&] {
        return AskCentre(kSelectorIdentity) && QueryPrinterInfo(log_.GetLogger(), printerName_, printer_, true);
    });
}

bool InfoRefreshSupervisedManager::RefreshPrinterCleaningInfo() {
    return Refresh(u"RefreshPrinterCleaningInfo", [&] {
        return AskCentre(kSelectorCleaning) &&
               QueryPrinterCleaningInfo(log_.GetLogger(), printerName_, cleaning_, true);
    });
}

bool InfoRefreshSupervisedManager::RefreshPrinterStandbyInfo(bool standbyOnly) {
    return Refresh(u"RefreshPrinterStandbyInfo", [&] {
        return AskCentre(kSelectorStandby) &&
               QueryPrinterStandbyInfo(log_.GetLogger(), printerName_, standby_, true, standbyOnly);
    });
}

} // namespace coreservices
