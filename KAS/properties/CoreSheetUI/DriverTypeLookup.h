#pragma once
// Help links that depend on the printer's driver type: the value a model data file gives for a driver type
// and the placeholder it replaces. Used by the laminator editor and the link label until the widget
// utilities hold them.
#include <QString>

namespace sheetui {

// The value of the data file ("Data" elements named by their "name" attribute, holding a "Value") under the
// decimal driver type, else under fallbackKey; empty when neither is there or the file does not read.
QString LookupValueForDriverType(int driverType, const QString& path, const QString& fallbackKey);

// Every "%ID_DRVTYPE%" of text replaced by driverType.
QString ExpandDriverTypePlaceholder(QString text, const QString& driverType);

} // namespace sheetui
