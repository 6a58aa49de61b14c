/*
 * Builds printer job text and writes it to a printer through the spooler. FramedCard joins the
 * constant blocks around the caller's commands, JobBytes turns the text into bytes, and SendRawJob
 * opens the printer, starts document and page, writes, and closes in reverse order.
 * SendRawSpoolJob only looks up the printer and document names before passing on to SendRawJob.
 */
#include "RawSpoolJob.h"

#include "DeviceActionSupport.h"

#include "IPrinterItemHelperManager.h"
#include "../Include/IResourceManager.h"
#include "../Include/ITransversalServicesProvider.h"
#include "SheetUIParameterNames.h"

#include "platform/PrinterApi.h"

#include <cstdint>
#include <string>

namespace rawjob {

// The blocks pair up: the HEADER, DOC and DUVO tags opened here and below are closed by later
// blocks, so FramedCard must keep its order. An octal escape takes at most three digits, so the P
// after \033 is a separate character.
const char kJobHeader[] = "\033Psync;1;0\r<HEADER>\033Psmgr;1\r\033Pcla;1\r\033Psid;2\r";
const char kHeaderEnd[] = "\033Psync;2\r</HEADER>";
const char kDocumentStart[] = "\033Psync;3;1\r<DOC Duplex=0>\033Psync;3;0\r";
const char kCardStart[] = "\033Psync;5;1\r<DUVO>\033Psync;5;0\r";
const char kCardEnd[] = "\033Psync;6;1\r</DUVO>\033Psync;6;0\r";
const char kDocumentEnd[] = "\033Psync;4;1\r</DOC>\033Psync;4;0\r";
const char kJobEnd[] = "\033Pcla;0\r\033Psid;0\r\033Psync;11;1\r<END>\033Psync;11;0\r";

QString Command(const QString& text) {
    return QLatin1Char('\033') + text + QLatin1Char('\r');
}

QString FramedCard(const QString& commands) {
    return QLatin1String(kJobHeader) + QLatin1String(kHeaderEnd) + QLatin1String(kDocumentStart) +
           QLatin1String(kCardStart) + commands + QLatin1String(kCardEnd) + QLatin1String(kDocumentEnd) +
           QLatin1String(kJobEnd);
}

QByteArray JobBytes(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        // Each UTF-16 unit gives exactly one byte: é (0xE9) is kept, € (0x20AC) becomes one "?",
        // and a character stored as a surrogate pair becomes two.
        bytes.append(c.unicode() <= 0xFF ? static_cast<char>(c.unicode()) : '?');
    }
    return bytes;
}

bool SendRawSpoolJob(ITransversalServicesProvider* context, const QString& text, const QString& documentTextId) {
    if (context == nullptr) {
        return false;
    }
    auto* printerItem = sheetui::PrinterItem(context);
    IResourceManager* resources = context->GetResourceManager();
    return SendRawJob(
        printerItem != nullptr ? printerItem->GetPrinterName() : QString(),
        resources != nullptr ? resources->GetResource(IResourceManager::kText, documentTextId) : QString(), text);
}

bool SendRawJob(const QString& printerName, const QString& documentName, const QString& text) {
    // These strings are kept in locals because the structures below store bare pointers into them,
    // which must stay valid during the spooler calls.
    const std::u16string printer16 = printerName.toStdU16String();
    const std::u16string raw = u"RAW";
    platform::PRINTER_DEFAULTSW defaults{raw.c_str(), nullptr, platform::PRINTER_ACCESS_USE};
    platform::PrinterHandle printer = nullptr;
    if (printer16.empty() || !platform::OpenPrinterW(printer16.c_str(), &printer, &defaults)) {
        return false;
    }
    const std::u16string document16 = documentName.toStdU16String();
    platform::DOC_INFO_1W info{document16.c_str(), nullptr, raw.c_str()};
    // This stays false until the page has started, so a failed document or page start falls
    // through to the closing calls and reports failure.
    bool result = false;
    if (platform::StartDocPrinterW(printer, 1, reinterpret_cast<const uint8_t*>(&info)) != 0) {
        if (platform::StartPagePrinter(printer)) {
            // Every byte is written, a call at a time until none is left; a call that fails or writes nothing
            // fails the job.
            const QByteArray bytes = JobBytes(text);
            uint32_t offset = 0;
            result = true;
            // If 228 bytes are due and the first call takes 100, the next starts at offset 100
            // with 128 left. Without the zero check, a call that succeeds but writes nothing would
            // repeat forever. Empty text skips the loop and counts as success.
            while (offset < static_cast<uint32_t>(bytes.size())) {
                uint32_t written = 0;
                if (!platform::WritePrinter(printer, bytes.constData() + offset,
                                            static_cast<uint32_t>(bytes.size()) - offset, &written) ||
                    written == 0) {
                    result = false;
                    break;
                }
                offset += written;
            }
            // A failed write leaves the loop by break, not return, so page, document and handle
            // are still closed. Their results are not checked: true means the spooler took every
            // byte, not that anything was printed.
            platform::EndPagePrinter(printer);
        }
        platform::EndDocPrinter(printer);
    }
    platform::ClosePrinter(printer);
    return result;
}

} // namespace rawjob
