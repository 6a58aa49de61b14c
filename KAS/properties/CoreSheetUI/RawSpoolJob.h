#pragma once
// Printer commands handed to the printer as a RAW spooler job: the bytes go unchanged to the printer's port
// in queue order with its other jobs; no answer comes back. Most jobs frame their commands in the blocks of
// the printer job stream (one simplex document of one card).
#include <QByteArray>
#include <QString>

class ITransversalServicesProvider;

namespace rawjob {

extern const char kJobHeader[];     // "\033Psync;1;0\r<HEADER>..." (44 bytes)
extern const char kHeaderEnd[];     // 18 bytes
extern const char kDocumentStart[]; // 36 bytes
extern const char kCardStart[];     // 28 bytes
extern const char kCardEnd[];       // 29 bytes
extern const char kDocumentEnd[];   // 28 bytes
extern const char kJobEnd[];        // 45 bytes

// The printer's command text: the escape byte, the text and a carriage return.
QString Command(const QString& text);

// A framed job whose one card holds the commands (228 bytes plus the commands).
QString FramedCard(const QString& commands);

// Latin-1 bytes of the job text, "?" for each character outside Latin-1.
QByteArray JobBytes(const QString& text);

// Opens the printer of the host's "PrinterItemHelper" for use with the RAW data type, starts a document named
// by the text id's translation, writes every byte of text (Latin-1, "?" outside it) and ends the page, the
// document and the printer. False when the printer does not open, the document or page does not start, or
// a write fails or writes nothing; a document that was started is ended either way. Any thread; shows and
// logs nothing.
bool SendRawSpoolJob(ITransversalServicesProvider* context, const QString& text, const QString& documentTextId);

// The same job for a printer and a document name already known (a worker thread takes them from the GUI
// thread and touches no host object). False for an empty printer name.
bool SendRawJob(const QString& printerName, const QString& documentName, const QString& text);

} // namespace rawjob
