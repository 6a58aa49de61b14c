#pragma once
// How the kit reads a program's data files (texts, image and value tables): through the reader the program
// passes in, since each program keeps its own reader of its data-file format.
#include <QMap>
#include <QString>

namespace qtkit {

using TextMap = QMap<QString, QString>;

// Reads the file's entries into the map; false when the file cannot be opened or is not well-formed (the
// entries read before an error stay).
using DataFileReader = bool (*)(const QString& path, TextMap& map);

// How a file pattern names the file of a language.
enum class LanguageMarker {
    LowestArg,  // the code in place of the lowest-numbered marker ("%1"); no marker: the same file for all
    PercentOne, // the code in place of every "%1"
};

// The file that the pattern names for the language.
QString FileForLanguage(const QString& pattern, const QString& language, LanguageMarker marker);

} // namespace qtkit
