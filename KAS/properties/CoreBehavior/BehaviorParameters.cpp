/*
 * Looks up a named parameter in two parallel lists, checking the index against the second list
 * before using it.
 */
#include "BehaviorParameters.h"

namespace behaviorparameters {

QString ValueOf(const QStringList& keys, const QStringList& values, const QString& key) {
    const int index = keys.indexOf(key);
    return index >= 0 && index < values.size() ? values.at(index) : QString();
}

} // namespace behaviorparameters
