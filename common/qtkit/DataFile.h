#pragma once
// How the kit reads a program's data files (texts, image and value tables): through the reader the program
// passes in. The properties dialog's host, its plug-ins and the centre window pass readers over the one walk
// below (ReadDataFile); the wizards keep their own.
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

// The data-file format: every element "Data" carries the attribute "name" (the key, empty when missing) and a
// "Value" whose text is the value; the root's name and where the elements stand do not matter, a later key
// replaces an earlier one, and the two characters "\n" in a value stand for a line break. Files laid out as
// <Data name="k"><Value>text</Value></Data> read the same under both rules; they differ in the path and in
// files laid out otherwise:
enum class DataFileRules {
    // The window hosts' own files (the dialog's and the centre window's data, language and resource files):
    // the path is opened as given. The value is the first child element of a "Data" when that is a "Value"
    // (an empty "Data" gives nothing, and a "Data" inside a "Data" is passed over); a "Value" that ends in an
    // XML error adds nothing.
    Host,
    // The printer model's files that the dialog's plug-ins read: every "\" of the path becomes "/" and a run of
    // separators one (platform::NormalizePath, since paths taken from data files may use "\"). The value is the
    // next start element after a "Data" when that is a "Value", inside the "Data" or after it; a "Data" met
    // there starts an entry of its own; a "Value" cut by an XML error keeps the text read up to the error.
    Model,
};

// Reads the file's "Data" entries into map by the rules. True when the file opened and the XML ended without
// an error; the entries read before an error stay. A file that cannot be opened leaves the map as it was.
bool ReadDataFile(const QString& path, TextMap& map, DataFileRules rules);

// The text with every backslash followed by "n" replaced by a line feed (a backslash before anything else
// stays): the line breaks of data-file values and of the texts taken from them.
QString ReplaceEscapedNewLines(const QString& text);

} // namespace qtkit
