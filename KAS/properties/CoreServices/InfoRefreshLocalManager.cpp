#include "InfoRefreshLocalManager.h"

#include "PrinterInformationQueries.h"
#include "ServiceLog.h"

namespace coreservices {

InfoRefreshLocalManager::InfoRefreshLocalManager(quillonUI1::ILogger* logger, const QString& printerName,
                                                 RibbonInfo* ribbon, OptionInfo* option, PrinterInfo* printer,
                                                 CleaningInfo* cleaning, StandbyInfo* standby)
    : logger_(logger), printerName_(printerName), ribbon_(ribbon), option_(option), printer_(printer),
      cleaning_(cleaning), standby_(standby) {
    LogLine(logger_, u"[%s] [InfoRefreshLocalManager] [Creating] {%s}", kLevelInfo,
            u"InfoRefreshLocalManager::InfoRefreshLocalManager");
}

InfoRefreshLocalManager::~InfoRefreshLocalManager() {
    LogLine(logger_, u"[%s] [InfoRefreshLocalManager] [Destructing] {%s}", kLevelInfo,
            u"InfoRefreshLocalManager::~InfoRefreshLocalManager");
}

bool InfoRefreshLocalManager::Initialize() {
    const char16_t* method = u"InfoRefreshLocalManager::Initialize";
    LogLine(logger_, u"[%s] [InfoRefreshLocalManager] [Initialize] {%s}", kLevelInfo, method);
    if (state_ != 1 && !printerName_.isEmpty() && ribbon_ && option_ && printer_ && cleaning_ && standby_) {
        state_ = 1;
    }
    bool ready = state_ == 1;
    LogLine(logger_,
            ready ? u"[%s] [InfoRefreshLocalManager] [Initialize] [pass] {%s}"
                  : u"[%s] [InfoRefreshLocalManager] [Initialize] [fail] {%s}",
            ready ? kLevelInfo : kLevelError, method);
    return ready;
}

template <typename Query> bool InfoRefreshLocalManager::Refresh(const char16_t* operation, const char16_t* method,
                                                               Query query) {
    LogLine(logger_, u"[%s] [InfoRefreshLocalManager] [%s] {%s}", kLevelInfo, method, operation);
    bool refreshed = state_ == 1 && query();
    LogLine(logger_,
            refreshed ? u"[%s] [InfoRefreshLocalManager] [%s] [pass] {%s}"
                      : u"[%s] [InfoRefreshLocalManager] [%s] [fail] {%s}",
            kLevelInfo, method, operation);
    return refreshed;
}

bool InfoRefreshLocalManager::RefreshRibbonInfo() {
    return Refresh(u"RefreshRibbonInfo", u"InfoRefreshLocalManager::RefreshRibbonInfo",
                   [&] { return QueryRibbonInfo(logger_, printerName_, ribbon_, false); });
}

bool InfoRefreshLocalManager::RefreshPrinterOptionInfo() {
    return Refresh(u"RefreshPrinterOptionInfo", u"InfoRefreshLocalManager::RefreshPrinterOptionInfo",
                   [&] { return QueryPrinterOptionInfo(logger_, printerName_, option_, false); });
}

bool InfoRefreshLocalManager::RefreshPrinterInfo() {
    return Refresh(u"RefreshPrinterInfo", u"InfoRefreshLocalManager::RefreshPrinterInfo",
                   [&] { return QueryPrinterInfo(logger_, printerName_, printer_, false); });
}

bool InfoRefreshLocalManager::RefreshPrinterCleaningInfo() {
    return Refresh(u"RefreshPrinterCleaningInfo", u"InfoRefreshLocalManager::RefreshPrinterCleaningInfo",
                   [&] { return QueryPrinterCleaningInfo(logger_, printerName_, cleaning_, false); });
}

bool InfoRefreshLocalManager::RefreshPrinterStandbyInfo(bool standbyOnly) {
    return Refresh(u"RefreshPrinterStandbyInfo", u"InfoRefreshLocalManager::RefreshPrinterStandbyInfo",
                   [&] { return QueryPrinterStandbyInfo(logger_, printerName_, standby_, false, standbyOnly); });
}

} // namespace coreservices
