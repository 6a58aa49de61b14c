#pragma once
// Free functions the wizard framework shares: the reader of the XML settings files (the wizard's .dat file,
// message files, image and HTML lists), registry and printer-data reads, the choice of the printers a wizard
// offers, the driver-type lookup and the shell runner that opens help documents.
//
// All are reentrant and keep no state (apart from the shell-runner seam); they report failure by their result
// and never throw; nothing is logged here, callers log.
#include "qtkit/DataFile.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace wizard {

// Settings map of a .dat file: key -> value, ordered, case-sensitive keys.
using SettingsMap = QMap<QString, QString>;
// Printer driver name -> driver type.
using DriverMap = QMap<QString, int>;
// Printer name -> driver type, ordered by printer name.
using PrinterMap = QMap<QString, int>;

// Size of a PrinterID read as wide text: 40 hexadecimal characters and the terminator, UTF-16.
constexpr int kPrinterIdBytes = 82;

// Reads the file's <Data name="key"><Value>text</Value></Data> elements into map (a key already present is
// overwritten; the map is not cleared first, so files can be merged). "\n" (backslash, n) in a value becomes a
// line break. False when the file cannot be opened (map unchanged) or the XML is malformed (what was read
// before the fault stays in the map).
bool LoadDataFile(const QString& path, SettingsMap& map);

// The value under id (in decimal) of the file, else the value under fallbackKey, else "". A file that cannot
// be read counts as empty.
QString GetDataFileValueById(int id, const QString& path, const QString& fallbackKey);

// Every backslash followed by "n" becomes a line feed (qtkit::ReplaceEscapedNewLines).
inline QString UnescapeNewLines(const QString& text) {
    return qtkit::ReplaceEscapedNewLines(text);
}
QString BackslashesToSlashes(const QString& text);
// Every "%ID_DRVTYPE%" (case-sensitive) becomes replacement.
QString ReplaceDriverTypeTag(const QString& text, const QString& replacement);

// DWORD value name under HKLM\Software\Kyvern Duvo Printer (64-bit view); 0 when the key or value is absent.
uint32_t ReadCompanyRegistryDword(const QString& name);

// Reads the printer's "PrinterID" (key "DsUser") into buffer (kPrinterIdBytes bytes, UTF-16LE with its
// terminator). True only when exactly kPrinterIdBytes bytes were read.
bool ReadPrinterId(const QString& printerName, uint8_t* buffer);

// Appends the names of the ports of the standard TCP/IP port monitor ("TCPMON.DLL"). False when the port
// enumeration fails.
bool GetNetworkPorts(QStringList& ports);

// Adds to printers every local printer whose driver is in drivers and whose port is a network port (when
// includeNetwork) or begins with "USB" (when includeUsb). False when the printers cannot be enumerated; true,
// adding nothing, when the network ports cannot be read. The map is not cleared first.
bool GetSupportedPrinters(PrinterMap& printers, bool includeUsb, bool includeNetwork, const DriverMap& drivers);

// The driver type of the printer's driver, 0 when the printer cannot be opened or read or its driver is not
// in drivers.
int GetPrinterDriverType(const QString& printerName, const DriverMap& drivers);

// Runs command through the command interpreter ("cmd.exe /C command") in workingDir ("" for the caller's),
// hidden, elevated ("runas") when elevate is set. With wait it blocks until the command ends (no time limit).
// "start <target>" opens the target as one argument; unquoted & | < > start nothing. True when the process was
// started.
bool RunShellCommand(const QString& command, const QString& workingDir, bool wait, bool elevate);

// Seam for the program starts of the windows: while a runner is installed, RunShellCommand hands its
// arguments to it and returns its result instead of starting anything. An empty runner restores the real one.
using ShellRunner = std::function<bool(const QString& command, const QString& workingDir, bool wait, bool elevate)>;
void SetShellRunner(ShellRunner runner);

} // namespace wizard
