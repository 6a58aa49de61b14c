#pragma once
// Builds settings collections from the model's description file or from a profile text, and writes a
// collection as a profile: the serialization document (root "Data") with the list "SettingsMap" of "item"
// pairs, a "key" String and a "value" SettingData (current value, bound flag, type), in key order.
#include "SettingsCollection/SettingsCollection.h"

#include <memory>
#include <string>

namespace KyvSettingInternal {

class FactorySettingsCollection {
public:
    // Configuration key and default of the description file's name.
    static constexpr const char* kSettingMapFileKey = "setting_map_file";
    static constexpr const char* kSettingMapFileDefault = "settings.xml";

    // The file in the folder; a file that cannot be opened or read gives an empty collection (logged, level
    // 3). Null only when memory runs out. Any thread.
    static std::unique_ptr<SettingsCollection> Build(const std::u16string& folder);

    // The collection of a profile text; null (logged, level 3) when it is not a valid document.
    static std::unique_ptr<SettingsCollection> Build(const std::string& profile);

    // The profile text of the collection; null for a null collection (logged) or when the document cannot be
    // built.
    static std::unique_ptr<std::string> Save(const SettingsCollection* collection);
};

} // namespace KyvSettingInternal
