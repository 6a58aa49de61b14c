/*
 * Reads name/value pairs through qtkit's reader and splits their texts; the nested map is built
 * from the flat one.
 */
#include "XmlDataFile.h"

#include <QStringList>

bool ReadXmlDataFile(const QString& path, QMap<QString, QString>& values) {
    return qtkit::ReadDataFile(path, values, qtkit::DataFileRules::Model);
}

bool ReadXmlDataMap(const QString& path, QMap<QString, QMap<QString, QString>*>& mappings) {
    // Emptied before the read, so a failed read leaves mappings empty and inner pointers taken
    // earlier dangle either way.
    qDeleteAll(mappings);
    mappings.clear();
    QMap<QString, QString> flat;
    if (!ReadXmlDataFile(path, flat)) {
        return false;
    }
    for (auto entry = flat.constBegin(); entry != flat.constEnd(); ++entry) {
        auto* inner = new QMap<QString, QString>();
        // "a:1,b:2,c" gives a=1 and b=2; "c" (one part) and "x:y:z" (three) are dropped, and a
        // repeated key keeps its last value.
        for (const QString& piece : entry.value().split(QLatin1Char(','), Qt::KeepEmptyParts)) {
            const QStringList parts = piece.split(QLatin1Char(':'), Qt::KeepEmptyParts);
            if (parts.size() == 2) {
                inner->insert(parts.at(0), parts.at(1));
            }
        }
        mappings.insert(entry.key(), inner);
    }
    return true;
}

QString GetListItem(const QString& text, int index) {
    const QStringList pieces = text.split(QLatin1Char(';'), Qt::KeepEmptyParts);
    return index >= 0 && index < pieces.size() ? pieces.at(index) : QString();
}

QString ToForwardSlashes(const QString& path) {
    QString result = path;
    return result.replace(QLatin1Char('\\'), QLatin1Char('/'));
}
