#pragma once
// The changes one writer made to a settings list since its last successful push: keys set to a value and keys
// removed, in the order of their last change. A push applies them to the list as it is stored at that moment,
// so pairs written by other programs (or other connectors) survive.
#include "intersettings/IPrinterSettingsSync.h"

#include <string>
#include <vector>

namespace KyvSettingInternal {

class PendingChanges {
public:
    // A later change of the same key replaces the earlier one and moves to the end.
    void Set(const std::string& key, const std::string& value);
    void Remove(const std::string& key);

    bool Empty() const { return changes_.empty(); }
    void Clear() { changes_.clear(); }

    // Applies the changes in order. False at the first pair that does not fit (its key and value in *failedKey
    // and *failedValue): the list is then partly changed and must not be stored.
    bool ApplyTo(intersettings::IPrinterSettingsSync& list, std::string* failedKey, std::string* failedValue) const;

private:
    struct Change {
        std::string key;
        bool remove;
        std::string value;
    };
    void Record(Change change);

    std::vector<Change> changes_;
};

} // namespace KyvSettingInternal
