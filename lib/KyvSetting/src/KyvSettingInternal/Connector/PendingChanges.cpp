/*
 * Set and Remove both go through Record, which keeps at most one entry for a key. ApplyTo replays
 * the entries without clearing them, so they stay available for another push until Clear is
 * called.
 */
#include "PendingChanges.h"

namespace KyvSettingInternal {

void PendingChanges::Record(Change change) {
    // Set a, Set b, Remove a leaves b's value followed by a's removal. The loop must stop after
    // erase, which invalidates the iterator.
    for (auto it = changes_.begin(); it != changes_.end(); ++it) {
        if (it->key == change.key) {
            changes_.erase(it);
            break;
        }
    }
    changes_.push_back(std::move(change));
}

void PendingChanges::Set(const std::string& key, const std::string& value) {
    Record(Change{key, false, value});
}

void PendingChanges::Remove(const std::string& key) {
    Record(Change{key, true, std::string()});
}

bool PendingChanges::ApplyTo(intersettings::IPrinterSettingsSync& list, std::string* failedKey,
                             std::string* failedValue) const {
    for (const Change& change : changes_) {
        bool applied = change.remove ? list.RemoveValue(change.key.c_str())
                                     : list.SetValue(change.key.c_str(), change.value.c_str());
        if (!applied) {
            *failedKey = change.key;
            *failedValue = change.value;
            return false;
        }
    }
    return true;
}

} // namespace KyvSettingInternal
