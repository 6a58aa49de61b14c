/*
 * Wraps the owned map of settings and adds access by position. The constructor records one
 * iterator per entry in key order, and the index-based calls use that record, while the key-based
 * calls search the map itself. Data pointers handed out still belong to the map, so they must not
 * be deleted or used after the collection is gone.
 */
#include "SettingsCollection.h"

#include "KyvSettingLog.h"

namespace KyvSettingInternal {

SettingsCollection::SettingsCollection(std::unique_ptr<Map> map) : map_(std::move(map)) {
    if (map_ != nullptr) {
        // A std::map has no random access, so the iterators are kept to make lookup by index
        // constant time. The record is made once: an entry added to the map later would not be in
        // it, and erasing one would leave a dangling iterator.
        index_.reserve(map_->size());
        for (auto it = map_->begin(); it != map_->end(); ++it) {
            index_.push_back(it);
        }
    }
}

SettingData* SettingsCollection::Get(const std::string& key) const {
    if (map_ == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "SettingsCollection::Get - Null Map");
        return nullptr;
    }
    auto found = map_->find(key);
    // A key whose data is null counts as not found here and in ContainsKey, although GetSize and
    // GetKey still include it.
    if (found == map_->end() || found->second == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "SettingsCollection::Get - key (%S) not found", key.c_str());
        return nullptr;
    }
    return found->second.get();
}

bool SettingsCollection::ContainsKey(const std::string& key) const {
    if (map_ == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "SettingsCollection::ContainsKey - Null Map");
        return false;
    }
    auto found = map_->find(key);
    return found != map_->end() && found->second != nullptr;
}

int SettingsCollection::GetSize() const {
    if (map_ == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "SettingsCollection::GetSize - Null Map");
        return 0;
    }
    return static_cast<int>(index_.size());
}

const std::string* SettingsCollection::GetKey(int index) const {
    if (map_ == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "SettingsCollection::GetKey - Null Map");
        return nullptr;
    }
    // Valid indexes run from 0 to size - 1: with three settings, 2 gives the last key and 3 gives
    // null. The negative test comes first, so the cast sees no negative number.
    if (index < 0 || static_cast<size_t>(index) >= index_.size()) {
        return nullptr;
    }
    return &index_[static_cast<size_t>(index)]->first;
}

std::pair<std::string, SettingData*> SettingsCollection::GetKeyValue(int index) const {
    if (map_ == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "SettingsCollection::GetKeyValue - Null Map");
        return {std::string(), nullptr};
    }
    if (index < 0 || static_cast<size_t>(index) >= index_.size()) {
        return {std::string(), nullptr};
    }
    const auto& entry = *index_[static_cast<size_t>(index)];
    // The key is copied but the data is a borrowed pointer, which can be null even for a valid
    // index.
    return {entry.first, entry.second.get()};
}

void SettingsCollection::ResetToDefault() {
    if (map_ == nullptr) {
        return;
    }
    for (auto& entry : *map_) {
        if (entry.second != nullptr) {
            entry.second->ResetToDefault();
        }
    }
}

} // namespace KyvSettingInternal
