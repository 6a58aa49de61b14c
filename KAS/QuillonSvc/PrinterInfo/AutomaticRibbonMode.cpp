/*
 * Switches a printer from manual to automatic ribbon choice and refreshes what is known about its
 * ribbon. The setting is changed through the settings library, without the printer session; type
 * management and the information reader then use the caller's session. The type and known flag
 * found by the first are passed to the second.
 */
#include "PrinterInfo/AutomaticRibbonMode.h"

#include "Printer/PrinterInstance.h"
#include "PrinterInfo/DriverRibbonSettings.h"
#include "PrinterInfo/PrinterInfoReaders.h"
#include "PrinterInfo/PrinterInfoServices.h"
#include "PrinterInfo/RibbonTypeManager.h"
#include "Setting/ISettingLibrary.h"

#include <memory>

namespace quillon {

namespace {

constexpr const char kRibbonModeKey[] = "UIRibbonMode";

} // namespace

RibbonModeChange ForceAutomaticRibbonMode(PrinterInstance* printer, FailedPull failedPull) {
    void* handle = printer->GetSettingsHandle();
    if (handle == nullptr) {
        return RibbonModeChange::Unchanged;
    }
    ISettingLibrary& library = printer->GetSettingLibrary();
    utility::DriverRibbonSettings settings(library, handle);
    // A failed pull ends the attempt only under LeaveAlone; under TestAnyway the test below uses
    // the values the handle already holds.
    if (!settings.Pull() && failedPull == FailedPull::LeaveAlone) {
        return RibbonModeChange::Unchanged;
    }
    if (!utility::SettingHolds(settings, kRibbonModeKey, "0")) {
        return RibbonModeChange::Unchanged;
    }
    // The push is tried only after the value was set; a failure of either step gives
    // ForcingFailed.
    if (!library.SetValue(handle, kRibbonModeKey, "1") || !library.PushValue(handle, kRibbonModeKey)) {
        return RibbonModeChange::ForcingFailed;
    }
    return RibbonModeChange::Forced;
}

void SelectRibbonAutomatically(PrinterInstance* printer, const RibbonSelectionLog& log) {
    if (!log.selecting.empty()) {
        log.write(log.selecting);
    }
    const RibbonModeChange change = ForceAutomaticRibbonMode(printer, log.failedPull);
    // A failed forcing writes two lines, the "forced" line and then the caller's failure text.
    // log.write must hold a callable, since calling an empty std::function throws.
    if (change != RibbonModeChange::Unchanged) {
        log.write(u"[RibbonAutomaticSelection] [forced]");
    }
    if (change == RibbonModeChange::ForcingFailed) {
        log.write(log.forcingFailed);
    }
}

void RefreshChangedRibbon(ILogger* logger, PrinterInstance* printer, IBidiCom* com, ComRequest* request,
                          bool automaticSelection, bool acknowledge, const std::function<bool()>& mayGoOn,
                          const RibbonSelectionLog& log) {
    if (automaticSelection) {
        SelectRibbonAutomatically(printer, log);
    }
    // These values reach the reader unchanged if type management is skipped. The stop test is
    // repeated because a stop may come while the type is being managed.
    int known = 0;
    int type = -1;
    if (mayGoOn()) {
        std::unique_ptr<utility::IDriverRibbonSettings> settings = utility::BuildDriverRibbonSettings(logger, printer);
        utility::ManageRibbonType(logger, printer, com, request, acknowledge, &known, &type, settings.get());
    }
    if (mayGoOn()) {
        utility::GetRibbonInfo(logger, printer, com, request, type, known, 0, utility::ServicePrinterDataPublisher());
    }
}

} // namespace quillon
