#pragma once
// What a printer is set to, as the printer application reads it: the driver settings the properties dialog
// stores for the printer (the multi-string "QLSettings" under "DsUser" in the spooler's printer data, name,
// value, name, value ...), and the model's own settings file (keys, defaults and the values each key takes).
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kyvipp {

using SettingList = std::vector<std::pair<std::string, std::string>>;

// The printer's stored driver settings in their stored order; empty when it has none or cannot be read.
SettingList ReadStoredSettings(const std::string& printer);

// Splits a stored multi-string (UTF-8 items separated by zeros) into pairs; an odd item at the end is dropped.
SettingList ParseSettingList(const std::string& multiString);

// A multi-string value as the spooler stores it (REG_MULTI_SZ / REG_SZ: UTF-16LE items, each ending in a zero
// unit, an empty item at the end, read with the registry's MultiStringItems; other types: narrow bytes) as
// UTF-8 items separated by zeros.
std::string StoredMultiString(uint32_t type, const std::vector<uint8_t>& bytes);

// The value of key in list (the last one wins), or null.
const std::string* FindSetting(const SettingList& list, const std::string& key);

// Sets key to value in list, replacing every earlier value.
void PutSetting(SettingList* list, const std::string& key, const std::string& value);

struct ModelSetting {
    std::string defaultValue;
    std::vector<std::string> values; // the LIST values, empty for other kinds
};

// The model's settings file ("settings.xml" of the model folder): key -> default and values. Empty when the file
// cannot be read (the reason logged).
std::map<std::string, ModelSetting> ReadModelSettings(const std::string& path);

// The settings file of the suite's printer model beside the programs.
std::string ModelSettingsPath();

} // namespace kyvipp
