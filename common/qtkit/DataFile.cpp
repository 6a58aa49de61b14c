#include "DataFile.h"

#include <QRegularExpression>

namespace qtkit {

QString FileForLanguage(const QString& pattern, const QString& language, LanguageMarker marker) {
    if (marker == LanguageMarker::PercentOne) {
        QString path = pattern;
        return path.replace(QLatin1String("%1"), language);
    }
    static const QRegularExpression anyMarker(QStringLiteral("%[0-9]"));
    return pattern.contains(anyMarker) ? pattern.arg(language) : pattern;
}

} // namespace qtkit
