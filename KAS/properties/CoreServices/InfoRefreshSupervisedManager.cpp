#include "InfoRefreshSupervisedManager.h"

#include "BrokerConnection.h"
#include "PrinterIdLookup.h"
#include "PrinterInformationQueries.h"
#include "PrinterQuerySupport.h"
#include "ServiceLog.h"

namespace coreservices {

namespace {

constexpr int32_t kActionRefresh = 9;
constexpr int kSelectorCleaning = 1;
constexpr int kSelectorIdentity = 2;
constexpr int kSelectorRibbon = 3;
constexpr int kSelectorStandby = 4;
constexpr int kNoSelector = 0;
// The centre reads the whole group from the printer before it answers.
constexpr int kRefreshAnswerTimeoutMs = 180000;

} // namespace

InfoRefreshSupervisedManager::InfoRefreshSupervisedManager(quillonUI1::ILogger* logger, const QString& printerName,
                                                           bool withoutRefresh, RibbonInfo* ribbon,
                                                           OptionInfo* option, PrinterInfo* printer,
                                                           CleaningInfo* cleaning, StandbyInfo* standby)
    : logger_(logger), printerName_(printerName), withoutRefresh_(withoutRefresh), ribbon_(ribbon), option_(option),
      printer_(printer), cleaning_(cleaning), standby_(standby) {
    LogLine(logger_, u"[%s] [InfoRefreshSupervisedManager] [Creating] {%s}", kLevelInfo,
            u"InfoRefreshSupervisedManager::InfoRefreshSupervisedManager");
}

InfoRefreshSupervisedManager::~InfoRefreshSupervisedManager() {
    LogLine(logger_, u"[%s] [InfoRefreshSupervisedManager] [Destructing] {%s}", kLevelInfo,
            u"InfoRefreshSupervisedManager::~InfoRefreshSupervisedManager");
}

bool InfoRefreshSupervisedManager::Initialize() {
    const char16_t* method = u"InfoRefreshSupervisedManager::Initialize";
    LogLine(logger_, u"[%s] [InfoRefreshSupervisedManager] [Initialize] {%s}", kLevelInfo, method);
    if (state_ != 1 && ribbon_ && option_ && printer_ && cleaning_ && standby_) {
        state_ = 1;
    }
    bool ready = state_ == 1;
    LogLine(logger_,
            ready ? u"[%s] [InfoRefreshSupervisedManager] [Initialize] [pass] {%s}"
                  : u"[%s] [InfoRefreshSupervisedManager] [Initialize] [fail] {%s}",
            ready ? kLevelInfo : kLevelError, method);
    return ready;
}

bool InfoRefreshSupervisedManager::AskCentre(int selector) {
    char16_t id[kPrinterIdUnits] = {};
    if (!ReadPrinterId(WideName(printerName_), id)) {
        return false;
    }
    pipeName_ = kBrokerPipePrefix + std::u16string(id);
    Tarn::SdkComMessage record;
    record.action = kActionRefresh;
    record.refreshSelector = selector;
    record.sessionFlag = 1;
    BrokerConnection connection(pipeName_, BrokerConnection::Retry::kSingleRecord, kRefreshAnswerTimeoutMs);
    return connection.Exchange(&record) && record.result != 0;
}

template <typename Query>
bool InfoRefreshSupervisedManager::Refresh(const char16_t* operation, const char16_t* method, int selector,
                                           Query query) {
    LogLine(logger_, u"[%s] [InfoRefreshSupervisedManager] [%s] {%s}", kLevelInfo, method, operation);
    bool refreshed = state_ == 1 && (withoutRefresh_ || selector == kNoSelector || AskCentre(selector)) && query();
    LogLine(logger_,
            refreshed ? u"[%s] [InfoRefreshSupervisedManager] [%s] [pass] {%s}"
                      : u"[%s] [InfoRefreshSupervisedManager] [%s] [fail] {%s}",
            kLevelInfo, method, operation);
    return refreshed;
}

bool InfoRefreshSupervisedManager::RefreshRibbonInfo() {
    return Refresh(u"RefreshRibbonInfo", u"InfoRefreshSupervisedManager::RefreshRibbonInfo", kSelectorRibbon,
                   [&] { return QueryRibbonInfo(logger_, printerName_, ribbon_, true); });
}

bool InfoRefreshSupervisedManager::RefreshPrinterOptionInfo() {
    return Refresh(u"RefreshPrinterOptionInfo", u"InfoRefreshSupervisedManager::RefreshPrinterOptionInfo",
                   kNoSelector, [&] { return QueryPrinterOptionInfo(logger_, printerName_, option_, true); });
}

bool InfoRefreshSupervisedManager::RefreshPrinterInfo() {
    return Refresh(u"RefreshPrinterInfo", u"InfoRefreshSupervisedManager::RefreshPrinterInfo", kSelectorIdentity,
                   [&] { return QueryPrinterInfo(logger_, printerName_, printer_, true); });
}

bool InfoRefreshSupervisedManager::RefreshPrinterCleaningInfo() {
    return Refresh(u"RefreshPrinterCleaningInfo", u"InfoRefreshSupervisedManager::RefreshPrinterCleaningInfo",
                   kSelectorCleaning, [&] { return QueryPrinterCleaningInfo(logger_, printerName_, cleaning_, true); });
}

bool InfoRefreshSupervisedManager::RefreshPrinterStandbyInfo(bool standbyOnly) {
    return Refresh(u"RefreshPrinterStandbyInfo", u"InfoRefreshSupervisedManager::RefreshPrinterStandbyInfo",
                   kSelectorStandby,
                   [&] { return QueryPrinterStandbyInfo(logger_, printerName_, standby_, true, standbyOnly); });
}

} // namespace coreservices
