#pragma once
// The automatic ribbon selection of the centre: a printer whose ribbon is chosen by hand is switched to
// automatic selection, and after the printer reports a ribbon change the ribbon type is managed and the ribbon
// information read again. The printer events, the print-checkpoint supervision and the language-monitor flow
// all run it through here, each with its own log lines and stop test. Runs on the caller's thread and open
// session; takes no lock; never throws.
#include <functional>
#include <string>

namespace quillon {

class IBidiCom;
class ILogger;
class PrinterInstance;
struct ComRequest;

enum class RibbonModeChange { Unchanged, Forced, ForcingFailed };

// What the forcing does when the pull of the printer's settings fails: test the values the handle holds
// anyway, or leave the setting alone.
enum class FailedPull { TestAnyway, LeaveAlone };

// A printer whose ribbon is chosen by hand ("UIRibbonMode" exists, is enabled and is "0") is switched to
// automatic selection ("1") and the value pushed to the driver, through the printer's settings library after a
// pull of its settings; any other setting, and a printer without settings handle, is left alone.
RibbonModeChange ForceAutomaticRibbonMode(PrinterInstance* printer, FailedPull failedPull = FailedPull::TestAnyway);

// How one caller logs the selection: its log sink (the caller's own line format around the text) and the texts
// that differ between callers. "[RibbonAutomaticSelection] [forced]" is the same for every caller.
struct RibbonSelectionLog {
    std::function<void(const std::u16string&)> write;
    // Logged before the selection; empty logs nothing.
    std::u16string selecting;
    // Logged when the forced value could not be set or pushed.
    std::u16string forcingFailed = u"[RibbonAutomaticSelection] [forced] [fail]";
    FailedPull failedPull = FailedPull::TestAnyway;
};

// Logs `selecting`, forces the automatic mode (ForceAutomaticRibbonMode), then logs
// "[RibbonAutomaticSelection] [forced]" when the setting was "0" and `forcingFailed` when it could not be
// changed.
void SelectRibbonAutomatically(PrinterInstance* printer, const RibbonSelectionLog& log);

// The ribbon refresh after the printer reported a ribbon change, on the caller's session and request: the
// automatic selection when automaticSelection is true, then, each only while mayGoOn() answers true, the ribbon
// type management (utility::ManageRibbonType with acknowledge and the printer's driver ribbon settings) and the
// ribbon information reader (utility::GetRibbonInfo with the ribbon type and ribbon-known results, not progress
// only) publishing into the service's printer data.
void RefreshChangedRibbon(ILogger* logger, PrinterInstance* printer, IBidiCom* com, ComRequest* request,
                          bool automaticSelection, bool acknowledge, const std::function<bool()>& mayGoOn,
                          const RibbonSelectionLog& log);

} // namespace quillon
