/*
 * Picks a default printer by matching the driver names of the local printers against a fixed list
 * of prefixes. DetectKyvernPrinter fetches the whole list into one buffer, then walks it in order
 * and stops at the first entry that IsSuiteDriver accepts.
 */
#include "PrinterDetector.h"

#include "platform/PrinterApi.h"
#include "platform/WinError.h"

#include <cstdint>
#include <new>
#include <vector>

namespace kyvcom {

const std::vector<std::string>& SuiteDriverPrefixes() {
    static const std::vector<std::string> kPrefixes = {"Kyvern", "Pimko", "Badgeon Kestra", "Badgeon Oravin"};
    return kPrefixes;
}

// The comparison covers at most the prefix length, so "Pimko X" matches while "pimko X", "My
// Pimko" and the shorter "Pim" do not.
bool IsSuiteDriver(const std::string& driverName) {
    for (const std::string& prefix : SuiteDriverPrefixes()) {
        if (driverName.compare(0, prefix.size(), prefix) == 0) {
            return true;
        }
    }
    return false;
}

DetectStatus DetectKyvernPrinter(std::string* printerName, unsigned long* error) {
    // The printer list may grow between the size query and the read: ask again while it does.
    std::vector<uint8_t> buffer;
    uint32_t needed = 0;
    uint32_t count = 0;
    // The first call has no buffer and asks for the size, which leaves up to three reads. A list
    // that outgrows the third one ends as kEnumFailed.
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (platform::EnumPrintersA(platform::PRINTER_ENUM_LOCAL, nullptr, 2, buffer.empty() ? nullptr : buffer.data(),
                                    static_cast<uint32_t>(buffer.size()), &needed, &count)) {
            break;
        }
        const uint32_t code = platform::GetLastError();
        if (code != platform::kErrorInsufficientBuffer || attempt == 3) {
            *error = code;
            return DetectStatus::kEnumFailed;
        }
        try {
            buffer.assign(needed, 0);
        } catch (const std::bad_alloc&) {
            *error = needed;
            // Here *error holds the number of bytes that could not be allocated, not a platform
            // error code.
            return DetectStatus::kNoMemory;
        }
    }
    if (buffer.empty()) {
        count = 0; // no printer at all: the size query succeeded with nothing to return
    }
    const auto* printers = reinterpret_cast<const platform::PRINTER_INFO_2A*>(buffer.data());
    for (uint32_t i = 0; i < count; ++i) {
        const char* driver = printers[i].pDriverName;
        // Entries without a driver or printer name are passed over, since neither null pointer may
        // become a std::string.
        if (driver != nullptr && printers[i].pPrinterName != nullptr && IsSuiteDriver(driver)) {
            *printerName = printers[i].pPrinterName;
            return DetectStatus::kFound;
        }
    }
    return DetectStatus::kNone;
}

} // namespace kyvcom
