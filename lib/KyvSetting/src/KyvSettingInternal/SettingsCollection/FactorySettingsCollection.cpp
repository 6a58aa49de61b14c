/*
 * Turns a settings file or a profile text into a collection and a collection back into profile
 * text. Both Build overloads get a map from MapFileLoader and hand its ownership to the new
 * collection, while Save streams the map out under the same list name that they read. Callers get
 * results by unique_ptr, and running out of memory here comes back as null instead of an
 * exception.
 */
#include "FactorySettingsCollection.h"

#include "KyvSettingLog.h"
#include "Setting/SettingConstants.h"
#include "Setting/SettingDataSerializer.h"
#include "serialization/MapSerializer.h"
#include "serialization/StringSerializer.h"

#include <new>
#include <sstream>

namespace KyvSettingInternal {

std::unique_ptr<SettingsCollection> FactorySettingsCollection::Build(const std::u16string& folder) {
    try {
        std::string file = KyvBase_GetConfig(kSettingMapFileKey, kSettingMapFileDefault);
        std::unique_ptr<SettingsCollection::Map> map = MapFileLoader::LoadSettingsMap(folder, file, kSettingsMapList);
        // The loader catches bad_alloc itself while parsing, so a memory shortage there also
        // arrives as a null map and takes the empty-map branch below.
        if (map == nullptr) {
            KYVSETTING_LOG(KYVBASE_LOG_ERROR, nullptr, "FactorySettingsCollection::Build failed : unable to load map");
            map = std::make_unique<SettingsCollection::Map>();
        }
        return std::make_unique<SettingsCollection>(std::move(map));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::unique_ptr<SettingsCollection> FactorySettingsCollection::Build(const std::string& profile) {
    try {
        std::istringstream in(profile);
        std::unique_ptr<SettingsCollection::Map> map = MapFileLoader::ReadSettingsMap(in, kSettingsMapList);
        if (map == nullptr) {
            KYVSETTING_LOG(KYVBASE_LOG_ERROR, nullptr, "FactorySettingsCollection::Build failed : unable to load map");
            // No empty map is substituted here, unlike the folder overload: the caller must be
            // able to tell a bad profile from one that holds no settings.
            return nullptr;
        }
        return std::make_unique<SettingsCollection>(std::move(map));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::unique_ptr<std::string> FactorySettingsCollection::Save(const SettingsCollection* collection) {
    if (collection == nullptr || collection->GetMap() == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, nullptr, "FactorySettingsCollection::Save failed : null parameter");
        return nullptr;
    }
    try {
        using Writer = serialization::MapSerializer<std::string, serialization::StringSerializer, SettingData,
                                                    SettingDataSerializer, SettingsCollection::Map>;
        std::ostringstream out;
        // The text is taken from the stream only after the whole map was written, so a partial
        // profile never leaves this method.
        if (!Writer().SerializeToStream(*collection->GetMap(), kSettingsMapList, out)) {
            return nullptr;
        }
        return std::make_unique<std::string>(out.str());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace KyvSettingInternal
