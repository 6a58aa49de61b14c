#pragma once
// The XML data files of a printer model ("Data" elements with a "name" attribute and a "Value" child) and
// the small text helpers that go with them.
#include "qtkit/DataFile.h"

#include <QMap>
#include <QString>

// Reads the file's entries into values by the printer model's rules (qtkit::ReadDataFile): false when the
// file does not open or the XML is malformed; entries read before the error stay in values.
bool ReadXmlDataFile(const QString& path, QMap<QString, QString>& values);

using qtkit::ReplaceEscapedNewLines;

// Empties mappings (deleting the inner maps), then reads the file with ReadXmlDataFile and makes one inner
// map per entry: the value split at "," into pieces, each piece split at ":", and a piece of exactly two
// parts giving inner[first] = second. The caller owns the inner maps. The reader's result.
bool ReadXmlDataMap(const QString& path, QMap<QString, QMap<QString, QString>*>& mappings);

// The piece at index of text split at ";" (empty pieces kept); empty text when index is negative or at or
// beyond the number of pieces.
QString GetListItem(const QString& text, int index);

// Every "\" becomes "/".
QString ToForwardSlashes(const QString& path);
