/*
 * Converts header parameters between two parallel Qt lists and a sorted map of byte strings, so a
 * round trip can reorder, merge or shorten them.
 */
#include "ParamMapConversion.h"

#include <algorithm>

namespace serialization {

ParamMap StringListsToParamMap(const QStringList& keys, const QStringList& values) {
    ParamMap map;
    int count = std::min(keys.size(), values.size());
    for (int i = 0; i < count; ++i) {
        map[keys[i].toLatin1().toStdString()] = values[i].toLatin1().toStdString();
    }
    return map;
}

void ParamMapToStringLists(const ParamMap& map, QStringList& keys, QStringList& values) {
    keys.clear();
    values.clear();
    for (const auto& entry : map) {
        // The explicit size keeps the bytes that follow an embedded zero.
        keys.append(QString::fromLatin1(entry.first.data(), static_cast<int>(entry.first.size())));
        values.append(QString::fromLatin1(entry.second.data(), static_cast<int>(entry.second.size())));
    }
}

} // namespace serialization
