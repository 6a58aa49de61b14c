#pragma once
#include <QString>
#include <QStringList>

namespace behaviorparameters {

// The value of key in two parallel lists: the entry of values at the key's first index (keys compared with
// case); empty text when the key is absent or values is shorter than keys.
QString ValueOf(const QStringList& keys, const QStringList& values, const QString& key);

} // namespace behaviorparameters
