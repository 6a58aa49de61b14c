#pragma once
// Parameter lists of the components configured from the main-UI description: two parallel lists, names and
// values, matched by index. A name is looked up exactly; its first occurrence counts.
#include <QString>
#include <QStringList>

namespace paramlist {

// The value of name, or fallback when the name is absent (or has no value beside it).
inline QString Value(const QStringList& names, const QStringList& values, const QString& name,
                     const QString& fallback = QString()) {
    const int index = names.indexOf(name);
    return index >= 0 && index < values.size() ? values.at(index) : fallback;
}

inline bool Has(const QStringList& names, const QString& name) {
    return names.contains(name);
}

} // namespace paramlist
