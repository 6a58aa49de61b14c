#pragma once
// The settings of one printer model: an ordered map from key (byte order) to SettingData, loaded from the
// model's "settings.xml" or from a profile. Index i is the i-th key in ascending order. Keys are fixed after
// loading; values change through the SettingData. No lock: it belongs to one settings handle.
#include "SettingsCollection/MapFileLoader.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace KyvSettingInternal {

class SettingsCollection {
public:
    using Map = MapFileLoader::SettingsMap;

    // map may be null: every operation then logs "... - Null Map" (level 3) and answers its empty result.
    explicit SettingsCollection(std::unique_ptr<Map> map);
    virtual ~SettingsCollection() = default;
    SettingsCollection(const SettingsCollection&) = delete;
    SettingsCollection& operator=(const SettingsCollection&) = delete;

    // The setting, or null for an unknown key (logged, level 3).
    SettingData* Get(const std::string& key) const;
    // No message for an unknown key.
    bool ContainsKey(const std::string& key) const;
    int GetSize() const;
    // The key at the index, valid while the collection lives; null for an index outside the collection.
    const std::string* GetKey(int index) const;
    // The key and its setting; an empty key and null outside the collection.
    std::pair<std::string, SettingData*> GetKeyValue(int index) const;
    // Every setting back to its default state (SettingData::ResetToDefault).
    void ResetToDefault();

    // The map, or null.
    const Map* GetMap() const { return map_.get(); }

private:
    std::unique_ptr<Map> map_;
    // The map's entries in key order, for index access.
    std::vector<Map::iterator> index_;
};

} // namespace KyvSettingInternal
