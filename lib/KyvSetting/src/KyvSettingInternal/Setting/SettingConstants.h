#pragma once
// Names of the settings description ("settings.xml") and of profiles: the list "SettingsMap" of "item" pairs
// of a "key" String and a "value" SettingData.

namespace KyvSettingInternal {

inline constexpr const char kSettingsMapList[] = "SettingsMap";

inline constexpr const char kSettingDataKind[] = "SettingData";
inline constexpr const char kSettingDataValue[] = "value";
inline constexpr const char kSettingDataBound[] = "bound";
inline constexpr const char kSettingDataType[] = "type";

inline constexpr const char kSettingTypeKind[] = "SettingType";
inline constexpr const char kSettingTypeCompatibility[] = "compatibility";
inline constexpr const char kSettingTypeValues[] = "values";
inline constexpr const char kSettingTypeEnable[] = "enable";

} // namespace KyvSettingInternal
