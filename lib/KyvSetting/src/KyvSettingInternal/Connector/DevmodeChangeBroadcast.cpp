/*
 * Writes one debug line naming the printer whose DEVMODE changed; a null name is logged as an
 * empty one, and nothing is waited for.
 */
#include "DevmodeChangeBroadcast.h"

#include "platform/DebugOutput.h"
#include "platform/Text.h"

namespace KyvSettingInternal {

void DevmodeChangeBroadcast::Send(const char16_t* printerName) {
    std::u16string name = printerName != nullptr ? std::u16string(printerName) : std::u16string();
    platform::OutputDebugLine("[KyvSetting] WM_DEVMODECHANGE broadcast (printer \"" + platform::Utf16ToUtf8(name) +
                              "\", time-out 1000 ms)");
}

} // namespace KyvSettingInternal
