/*
 * Turns XML files of named values into a key-to-text map with a single forward pass of a stream
 * reader. ReadDataFile looks for "Data" elements, ToValueCandidate steps on to where the value may
 * stand, and the text goes through ReplaceEscapedNewLines before it is stored. The two rule sets
 * share this loop and part only at the path, the candidate step and the handling of broken values.
 * FileForLanguage works on the path alone, before any reading.
 */
#include "DataFile.h"

#include "platform/Path.h"

#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace qtkit {

namespace {

const QString kDataElement = QStringLiteral("Data");
const QString kValueElement = QStringLiteral("Value");
const QString kNameAttribute = QStringLiteral("name");

// Moves to the start element that may hold the value of the "Data" the reader stands on: the next one inside
// it (Host), or the next one anywhere (Model). False when there is none.
bool ToValueCandidate(QXmlStreamReader& reader, DataFileRules rules) {
    if (rules == DataFileRules::Host) {
        // Stops at the end tag of the "Data" when it has no child element, so the search cannot
        // run into the next entry.
        return reader.readNextStartElement();
    }
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement) {
            return true;
        }
    }
    return false;
}

} // namespace

QString FileForLanguage(const QString& pattern, const QString& language, LanguageMarker marker) {
    if (marker == LanguageMarker::PercentOne) {
        QString path = pattern;
        return path.replace(QLatin1String("%1"), language);
    }
    // Tested first because QString::arg prints a warning when the text has no marker. With "en",
    // "t_%1.xml" becomes "t_en.xml", while "t.xml" comes back unchanged.
    static const QRegularExpression anyMarker(QStringLiteral("%[0-9]"));
    return pattern.contains(anyMarker) ? pattern.arg(language) : pattern;
}

bool ReadDataFile(const QString& path, TextMap& map, DataFileRules rules) {
    QFile file(rules == DataFileRules::Model ? QString::fromStdString(platform::NormalizePath(path.toStdString()))
                                             : path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return false;
    }
    QXmlStreamReader reader(&file);
    // Prefixes are not resolved, so an undeclared one does not end the read with an error.
    reader.setNamespaceProcessing(false);
    reader.readNext();
    while (!reader.atEnd()) {
        if (!reader.isStartElement() || reader.name() != kDataElement) {
            reader.readNext();
            continue;
        }
        const QString key = reader.attributes().value(kNameAttribute).toString();
        if (!ToValueCandidate(reader, rules)) {
            // The reader already stands on an end tag or at the end of the input; the loop
            // condition and the test above carry on from there.
            continue;
        }
        if (reader.name() == kValueElement) {
            const QString text = reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
            if (!reader.hasError() || rules == DataFileRules::Model) {
                map.insert(key, ReplaceEscapedNewLines(text));
            }
        } else if (rules == DataFileRules::Model && reader.name() == kDataElement) {
            // No readNext here: the reader must stay on this start element, or the loop would miss
            // the entry it opens.
            continue; // the candidate is a "Data" of its own
        }
        reader.readNext();
    }
    // A false result can come with a partly filled map, so a caller that wants all or nothing must
    // clear it.
    return !reader.hasError();
}

// The search text is two characters, a backslash and an "n". Of two backslashes before an "n", the
// first stays and the second is replaced together with the "n".
QString ReplaceEscapedNewLines(const QString& text) {
    QString result = text;
    return result.replace(QLatin1String("\\n"), QLatin1String("\n"));
}

} // namespace qtkit
