#pragma once

namespace quillon {

class PrinterInstance;

enum class RibbonModeChange { Unchanged, Forced, ForcingFailed };

// A printer whose ribbon is chosen by hand ("UIRibbonMode" enabled and "0") is switched to automatic
// selection ("1") and the value pushed to the driver; any other setting is left alone.
RibbonModeChange ForceAutomaticRibbonMode(PrinterInstance* printer);

} // namespace quillon
