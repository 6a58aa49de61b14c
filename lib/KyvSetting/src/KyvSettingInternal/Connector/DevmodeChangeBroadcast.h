#pragma once
// Tells the machine that a printer's DEVMODE changed. There are no top-level windows to send the change to
// here: the broadcast is written to the debug output and returns at once (where windows exist, a window that
// does not answer may delay it by one second at most).
#include <string>

namespace KyvSettingInternal {

class DevmodeChangeBroadcast {
public:
    // Never fails; any thread.
    static void Send(const char16_t* printerName);
};

} // namespace KyvSettingInternal
