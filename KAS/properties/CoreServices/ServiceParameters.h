#pragma once
// Construction parameters of the plug-in's managers: two parallel lists, the value of a name taken at the
// name's first position (names compared exactly), an absent name giving empty text.
#include <QString>
#include <QStringList>

namespace coreservices {

inline QString ParameterValue(const QStringList& names, const QStringList& values, const QString& name) {
    int index = names.indexOf(name);
    return index >= 0 && index < values.size() ? values[index] : QString();
}

// A flag parameter is set only by the exact value "true".
inline bool ParameterFlag(const QStringList& names, const QStringList& values, const QString& name) {
    return ParameterValue(names, values, name) == QLatin1String("true");
}

} // namespace coreservices
