#pragma once
// Free helpers the sheet widgets share: whole-file reads, command and link templates, path separators,
// escaped line breaks, a bitmap stretched onto a device context, shell starts, per-driver-type values of an
// XML data file and a rounding-up multiply-divide. No state; any thread.
#include "platform/Gdi.h"
#include "qtkit/DataFile.h"

#include <QString>

#include <cstdint>

namespace sheetui {

// Reads the whole file into a block from malloc (the caller frees it on success). *data is null first; when
// the file does not open *size stays as it was; an empty file, a short read or no memory give false with
// nothing left to free.
bool ReadBinaryFile(const QString& path, char** data, int32_t* size);

// "%REP_APP%", "%NEW_LINE%" (a line feed), "%LANGUE%" then "%NOM_IMPR%" replaced in that order, each on the
// result of the one before, case-sensitively.
QString ExpandCommandPlaceholders(const QString& commandTemplate, const QString& appFolder, const QString& language,
                                  const QString& printerName);

// Every "%ID_DRVTYPE%" replaced by driverType.
QString ExpandDriverTypePlaceholder(const QString& linkTemplate, const QString& driverType);

QString SlashesToBackslashes(const QString& path);
QString BackslashesToSlashes(const QString& path);

using qtkit::ReplaceEscapedNewLines;

// Copies bitmap through a 32-bit top-down DIB on a memory context and stretches it onto target at
// (x, y, width, height) with the target's stretch mode. False when either is null or a context or the DIB
// cannot be made. The bitmap stays the caller's.
bool StretchDrawBitmap(platform::HDC target, platform::HBITMAP bitmap, int x, int y, int width, int height);

// Starts file (a program, a document or an address) through the shell with the verb (empty: the default
// one), the parameters and the working folder (empty: none). With wait, blocks until the started program
// ends or waitMs elapses (the outcome of the wait is not examined). True when the shell started it.
bool ExecuteShellCommand(void* owner, const QString& verb, const QString& file, const QString& parameters,
                         const QString& folder, int showCommand, bool wait, uint32_t waitMs);

// The value of the XML data file under the decimal driver type, else under fallbackKey, else empty.
QString LookupValueForDriverType(int driverType, const QString& dataFile, const QString& fallbackKey);

// a * b / c rounded up; the product wraps at 32 bits; c is not 0.
uint32_t MulDivCeil(uint32_t a, uint32_t b, uint32_t c);

} // namespace sheetui
