/*
 * Makes, checks and stores the identifier kept with each printer. ObtainPrinterId prefers the
 * stored value and calls ComputePrinterId only when that value is not a valid ID, so a printer
 * keeps its ID although the time differs at each call. Stored text is judged by the centrepipes
 * decoder both here and in ParseStoredPrinterId.
 */
#include "Printer/PrinterId.h"

#include "Printer/PrinterDataNames.h"
#include "Utility/PrinterHandleGuard.h"
#include "Utility/TextUtility.h"
#include "centrepipes/StoredPrinterId.h"
#include "platform/PrinterApi.h"
#include "platform/Text.h"
#include "platform/WinError.h"

#include "digest/Ripemd160.h"

#include <vector>

namespace quillon {

std::u16string ComputePrinterId(const std::u16string& printerName, int64_t time) {
    // Name and time are joined without a separator: "Desk1" at 1700000000 hashes
    // "Desk11700000000", 15 units or 30 bytes.
    const std::vector<uint8_t> bytes = platform::Utf16ToBytes(printerName + utility::DecimalText(time), false);
    digest::Ripemd160Digest hash;
    if (!digest::Ripemd160(bytes.data(), bytes.size(), &hash) || hash.size() * 2 != kPrinterIdLength) {
        return std::u16string();
    }
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    std::u16string id;
    id.reserve(kPrinterIdLength);
    for (size_t i = 0; i < hash.size(); ++i) {
        // High half first, so the byte 0xA7 gives "A7".
        id.push_back(kDigits[hash[i] >> 4]);
        id.push_back(kDigits[hash[i] & 0x0F]);
    }
    return id;
}

bool ParseStoredPrinterId(const uint8_t* data, uint32_t size, std::u16string* id) {
    if (data == nullptr) {
        return false;
    }
    // The bytes are already in hand, so success and REG_SZ stand in for the result of a spooler
    // read.
    const centrepipes::StoredPrinterId stored =
        centrepipes::DecodeStoredPrinterId(platform::kErrorSuccess, platform::REG_SZ, data, size);
    if (!stored.IsHexadecimalId()) {
        return false;
    }
    if (id != nullptr) {
        *id = stored.text;
    }
    return true;
}

bool ObtainPrinterId(const std::u16string& printerName, int64_t now, std::u16string* id) {
    utility::PrinterHandleGuard printer;
    if (!printer.Open(printerName, platform::PRINTER_ACCESS_ADMINISTER, true)) {
        return false;
    }
    const centrepipes::StoredPrinterId stored = centrepipes::ReadStoredPrinterId(printer.Get());
    if (stored.IsHexadecimalId()) {
        if (id != nullptr) {
            *id = stored.text;
        }
        return true;
    }
    // Absent, of another size or not 40 hexadecimal digits: the printer gets a new ID.
    std::u16string made = ComputePrinterId(printerName, now);
    if (made.size() != kPrinterIdLength) {
        return false;
    }
    // The terminator is included: 41 units of 2 bytes make the 82 bytes that a stored ID must
    // have.
    const std::vector<uint8_t> value = platform::Utf16ToBytes(made, true);
    if (platform::SetPrinterDataExW(printer.Get(), kPrinterDataKey, kPrinterIdValue, platform::REG_SZ, value.data(),
                                    static_cast<uint32_t>(value.size())) != platform::kErrorSuccess) {
        return false;
    }
    // Set only once the value is stored, so a caller never receives a new ID that was not saved.
    if (id != nullptr) {
        *id = made;
    }
    return true;
}

} // namespace quillon
