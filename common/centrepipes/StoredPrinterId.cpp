/*
 * Reads a printer's stored ID from the spooler and sorts the outcome into missing, wrong size or
 * right size. The overload by name opens the printer and hands over to the overload by handle,
 * which reads into an 82-byte buffer and lets DecodeStoredPrinterId judge the outcome. The digits
 * are tested only by IsHexadecimalId, so a kId result can still hold other text.
 */
#include "StoredPrinterId.h"

#include "platform/Text.h"
#include "platform/WinError.h"

namespace centrepipes {

namespace {

bool IsHexDigit(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

} // namespace

bool StoredPrinterId::IsHexadecimalId() const {
    if (found != Found::kId || bytes.size() != kPrinterIdValueBytes) {
        return false;
    }
    for (size_t i = 0; i < kPrinterIdLength; ++i) {
        // Low byte first: 0x41 0x00 gives 0x0041, 'A'. A non-zero high byte gives a unit above
        // 0xFF, which is no digit.
        if (!IsHexDigit(static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8))) {
            return false;
        }
    }
    return bytes[2 * kPrinterIdLength] == 0 && bytes[2 * kPrinterIdLength + 1] == 0;
}

StoredPrinterId DecodeStoredPrinterId(uint32_t error, uint32_t type, const uint8_t* data, uint32_t size) {
    StoredPrinterId result;
    result.error = error;
    result.type = type;
    result.size = size;
    // kErrorMoreData means the value outgrew the caller's buffer: 41 digits need 84 bytes, so size
    // tells 84 while bytes stays empty.
    if (error == platform::kErrorMoreData || (error == platform::kErrorSuccess && size != kPrinterIdValueBytes)) {
        result.found = StoredPrinterId::Found::kWrongSize;
    } else if (error == platform::kErrorSuccess) {
        result.found = StoredPrinterId::Found::kId;
    } else {
        return result;
    }
    // A shorter value is kept although its size is wrong: 39 digits give 80 bytes and their text.
    if (error == platform::kErrorSuccess && data != nullptr && size <= kPrinterIdValueBytes) {
        result.bytes.assign(data, data + size);
        result.text = platform::BytesToUtf16(data, size);
    }
    return result;
}

StoredPrinterId ReadStoredPrinterId(platform::PrinterHandle printer) {
    uint8_t data[kPrinterIdValueBytes] = {};
    uint32_t type = 0;
    uint32_t needed = 0;
    const uint32_t error =
        platform::GetPrinterDataExW(printer, kPrinterIdKey, kPrinterIdValue, &type, data, sizeof(data), &needed);
    return DecodeStoredPrinterId(error, type, data, needed);
}

StoredPrinterId ReadStoredPrinterId(const char16_t* printerName) {
    platform::PRINTER_DEFAULTSW defaults{u"RAW", nullptr, platform::PRINTER_ACCESS_USE};
    platform::PrinterHandle printer = nullptr;
    if (printerName == nullptr || !platform::OpenPrinterW(printerName, &printer, &defaults)) {
        StoredPrinterId result;
        result.error = platform::GetLastError();
        // A failed open must not report error 0, which stands for success.
        if (result.error == platform::kErrorSuccess) {
            result.error = platform::kErrorInvalidPrinterName;
        }
        return result;
    }
    StoredPrinterId result = ReadStoredPrinterId(printer);
    platform::ClosePrinter(printer);
    return result;
}

} // namespace centrepipes
