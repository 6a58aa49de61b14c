#include "Printer/PrinterId.h"

#include "Printer/PrinterDataNames.h"
#include "Utility/PrinterHandleGuard.h"
#include "Utility/TextUtility.h"
#include "platform/PrinterApi.h"
#include "platform/Text.h"
#include "platform/WinError.h"

#include "digest/Ripemd160.h"

#include <vector>

namespace quillon {

namespace {

bool IsHexDigit(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

} // namespace

std::u16string ComputePrinterId(const std::u16string& printerName, int64_t time) {
    const std::vector<uint8_t> bytes = platform::Utf16ToBytes(printerName + utility::DecimalText(time), false);
    digest::Ripemd160Digest hash;
    if (!digest::Ripemd160(bytes.data(), bytes.size(), &hash) || hash.size() * 2 != kPrinterIdLength) {
        return std::u16string();
    }
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    std::u16string id;
    id.reserve(kPrinterIdLength);
    for (size_t i = 0; i < hash.size(); ++i) {
        id.push_back(kDigits[hash[i] >> 4]);
        id.push_back(kDigits[hash[i] & 0x0F]);
    }
    return id;
}

bool ParseStoredPrinterId(const uint8_t* data, uint32_t size, std::u16string* id) {
    if (data == nullptr || size != kPrinterIdValueSize) {
        return false;
    }
    std::u16string digits;
    for (size_t i = 0; i < kPrinterIdLength; ++i) {
        char16_t unit = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
        if (!IsHexDigit(unit)) {
            return false;
        }
        digits.push_back(unit);
    }
    if (data[2 * kPrinterIdLength] != 0 || data[2 * kPrinterIdLength + 1] != 0) {
        return false;
    }
    if (id != nullptr) {
        *id = digits;
    }
    return true;
}

bool ObtainPrinterId(const std::u16string& printerName, int64_t now, std::u16string* id) {
    utility::PrinterHandleGuard printer;
    if (!printer.Open(printerName, platform::PRINTER_ACCESS_ADMINISTER, true)) {
        return false;
    }
    uint8_t stored[kPrinterIdValueSize] = {};
    uint32_t type = 0;
    uint32_t needed = 0;
    uint32_t error = platform::GetPrinterDataExW(printer.Get(), kPrinterDataKey, kPrinterIdValue, &type, stored,
                                                 sizeof(stored), &needed);
    std::u16string found;
    if (error == platform::kErrorSuccess && ParseStoredPrinterId(stored, needed, &found)) {
        if (id != nullptr) {
            *id = found;
        }
        return true;
    }
    // Absent, of another size or not 40 hexadecimal digits: the printer gets a new ID.
    std::u16string made = ComputePrinterId(printerName, now);
    if (made.size() != kPrinterIdLength) {
        return false;
    }
    const std::vector<uint8_t> value = platform::Utf16ToBytes(made, true);
    if (platform::SetPrinterDataExW(printer.Get(), kPrinterDataKey, kPrinterIdValue, platform::REG_SZ, value.data(),
                                    static_cast<uint32_t>(value.size())) != platform::kErrorSuccess) {
        return false;
    }
    if (id != nullptr) {
        *id = made;
    }
    return true;
}

} // namespace quillon
