#pragma once
// Names the connectors share: the printer-data values of the settings buffers.

namespace KyvSettingInternal {

// Values under "DsUser": the driver settings and, unless a QL1 connector names its own, the user-interface
// settings.
inline constexpr const char kDriverSettingsValue[] = "QLSettings";
inline constexpr const char kUserInterfaceSettingsValue[] = "UISettings";

// The centre service reads a user-interface settings value into a UTF-16 buffer of 8192 bytes and refuses a
// stored value of that size or more: a user-interface value is never stored that large.
inline constexpr unsigned long kUserInterfaceStoredLimit = 8192;

} // namespace KyvSettingInternal
