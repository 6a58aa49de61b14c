#include "XmlDataFile.h"

#include "platform/Path.h"

#include <QFile>
#include <QStringList>
#include <QXmlStreamReader>

bool ReadXmlDataFile(const QString& path, QMap<QString, QString>& values) {
    QFile file(QString::fromStdString(platform::NormalizePath(path.toStdString())));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return false;
    }
    QXmlStreamReader reader(&file);
    reader.setNamespaceProcessing(false);
    QString key;
    bool inData = false;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        if (reader.name() == QLatin1String("Data")) {
            key = reader.attributes().value(QLatin1String("name")).toString();
            inData = true;
        } else if (inData) {
            // Only the first child element of a Data counts, and only when it is the Value.
            inData = false;
            if (reader.name() == QLatin1String("Value")) {
                values.insert(key, ReplaceEscapedNewLines(reader.readElementText()));
            }
        }
    }
    return !reader.hasError();
}

QString ReplaceEscapedNewLines(const QString& text) {
    QString result = text;
    return result.replace(QLatin1String("\\n"), QLatin1String("\n"));
}

bool ReadXmlDataMap(const QString& path, QMap<QString, QMap<QString, QString>*>& mappings) {
    qDeleteAll(mappings);
    mappings.clear();
    QMap<QString, QString> flat;
    if (!ReadXmlDataFile(path, flat)) {
        return false;
    }
    for (auto entry = flat.constBegin(); entry != flat.constEnd(); ++entry) {
        auto* inner = new QMap<QString, QString>();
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
