#pragma once
// The header parameters as a map from key to value, in Latin-1 (characters outside it become "?"): keys
// come out of the map in ascending byte order, which is the order in which headers are written.
#include <QStringList>

#include <map>
#include <string>

namespace serialization {

using ParamMap = std::map<std::string, std::string>;

// Pairs key i with value i (up to the shorter list); a later duplicate key replaces the earlier value.
ParamMap StringListsToParamMap(const QStringList& keys, const QStringList& values);

// Two parallel lists in the map's ascending key order, read back from Latin-1.
void ParamMapToStringLists(const ParamMap& map, QStringList& keys, QStringList& values);

} // namespace serialization
