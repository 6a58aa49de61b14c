#pragma once
// The sync buffer of the driver settings (the value "QLSettings") and of the document settings.
#include "SettingsSyncBuffer.h"

namespace intersettings {

class PrinterSettingsSync final : public SettingsSyncBuffer {
public:
    // Valid and empty (used size 1), reference count 0.
    PrinterSettingsSync() = default;
};

} // namespace intersettings
