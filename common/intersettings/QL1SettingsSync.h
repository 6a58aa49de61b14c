#pragma once
// The sync buffer of the user-interface settings (the value "UISettings" or the connector's own).
#include "SettingsSyncBuffer.h"

namespace intersettings {

class QL1SettingsSync final : public SettingsSyncBuffer {
public:
    // Valid and empty (used size 1), reference count 0.
    QL1SettingsSync() = default;
};

} // namespace intersettings
