#pragma once
// The printer ID as the centre service stores it in a spooler printer's data: the value "PrinterID" under the
// key "DsUser", 40 hexadecimal UTF-16 digits and a terminator (82 bytes). The reader only tells what it found;
// each caller decides what a missing value or one of another size means for it.
#include "platform/PrinterApi.h"

#include <cstdint>
#include <string>
#include <vector>

namespace centrepipes {

constexpr const char16_t* kPrinterIdKey = u"DsUser";
constexpr const char16_t* kPrinterIdValue = u"PrinterID";
constexpr size_t kPrinterIdLength = 40;
// 40 UTF-16 digits and the terminator.
constexpr uint32_t kPrinterIdValueBytes = 82;

struct StoredPrinterId {
    enum class Found {
        kMissing,   // no such printer, no value, or the read failed
        kWrongSize, // a value of another size than kPrinterIdValueBytes
        kId,        // a value of exactly kPrinterIdValueBytes
    };
    Found found = Found::kMissing;
    uint32_t error = 0;         // the spooler's error of the open or the read (0 when both succeeded)
    uint32_t type = 0;          // the value's type (REG_SZ as stored; not checked here)
    uint32_t size = 0;          // the value's size in bytes
    std::vector<uint8_t> bytes; // what was read: the value when it fits in kPrinterIdValueBytes, else nothing
    std::u16string text;        // bytes as UTF-16 up to the first zero unit

    bool IsId() const { return found == Found::kId; }
    // Exactly 40 hexadecimal digits (either case) and a zero terminator.
    bool IsHexadecimalId() const;
};

// Reads the value through an open printer handle (any access that may read printer data).
StoredPrinterId ReadStoredPrinterId(platform::PrinterHandle printer);
// Opens the printer by name with data type "RAW" and use access, reads the value and closes the printer.
StoredPrinterId ReadStoredPrinterId(const char16_t* printerName);
// What a read of the value gave: the spooler's error, the bytes read and the value's full size.
StoredPrinterId DecodeStoredPrinterId(uint32_t error, uint32_t type, const uint8_t* data, uint32_t size);

} // namespace centrepipes
