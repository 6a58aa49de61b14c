#pragma once
// The free functions of the host's configuration: the reader of the host's XML data files (the data file,
// the language file and the resource tables), the line-break unescaping of their values, the registry switch
// reader and the list of the spooler's TCP-monitor ports. No state; called on the GUI thread.
//
// The data-file format and the host's rules of reading it: qtkit/DataFile.h (DataFileRules::Host).
#include "qtkit/DataFile.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>

// Reads the file's entries into map by the host's rules (qtkit::ReadDataFile): true when the file opened and
// the XML ended without an error.
bool ReadXmlDataFile(const QString& path, QMap<QString, QString>& map);

using qtkit::ReplaceEscapedNewLines;

// The text with every backslash replaced by "/" (paths inside style sheets).
QString ToForwardSlashes(const QString& text);

// The DWORD under HKEY_LOCAL_MACHINE\subKey (64-bit view), or 0 when the key or value is absent or its data
// is longer than four bytes (a shorter value is read into a zeroed 4-byte buffer; the type is not looked at).
uint32_t ReadRegistryDword(const std::u16string& subKey, const std::u16string& valueName);

// Appends the names of the spooler's ports whose monitor is exactly "TCPMON.DLL". False when the ports
// cannot be enumerated (nothing is added then).
bool ListTcpMonitorPorts(QStringList& ports);
