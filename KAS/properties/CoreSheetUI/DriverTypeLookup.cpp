/*
 * Collects name and value pairs from an XML file into a map and picks one by driver type, and
 * fills the driver type into a text.
 */
#include "DriverTypeLookup.h"

#include <QFile>
#include <QMap>
#include <QXmlStreamReader>

namespace sheetui {

QString LookupValueForDriverType(int driverType, const QString& path, const QString& fallbackKey) {
    QMap<QString, QString> values;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        QXmlStreamReader xml(&file);
        QString name;
        // A syntax error ends the loop, but the pairs read before it stay usable.
        while (!xml.atEnd() && !xml.hasError()) {
            xml.readNext();
            if (!xml.isStartElement()) {
                continue;
            }
            if (xml.name() == QLatin1String("Data")) {
                name = xml.attributes().value(QLatin1String("name")).toString();
            } else if (xml.name() == QLatin1String("Value") && !name.isNull()) {
                // A backslash followed by n in the file becomes a line break. A later entry of the
                // same name replaces the earlier one.
                values.insert(name, xml.readElementText().replace(QLatin1String("\\n"), QLatin1String("\n")));
                // Only the first Value after a Data element counts.
                name = QString();
            }
        }
    }
    const QString key = QString::number(driverType);
    // An empty value stored under the driver type still wins over the fallback.
    return values.contains(key) ? values.value(key) : values.value(fallbackKey);
}

QString ExpandDriverTypePlaceholder(QString text, const QString& driverType) {
    return text.replace(QStringLiteral("%ID_DRVTYPE%"), driverType);
}

} // namespace sheetui
