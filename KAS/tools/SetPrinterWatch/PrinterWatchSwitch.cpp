/*
 * Flips one attribute bit of a spooler printer by a read, change and write of its whole level-2
 * record. Open, size query, read and write run in that order, and the first that fails ends the
 * call with its status and an error code. Nothing is written before the last step, so earlier
 * failures leave the printer unchanged.
 */
#include "PrinterWatchSwitch.h"

#include "platform/PrinterApi.h"
#include "platform/WinError.h"

#include <new>
#include <vector>

namespace printerwatch {

namespace {

// Closes the handle on every way out of the function; copying is deleted because two owners would
// close it twice.
class PrinterCloser {
public:
    explicit PrinterCloser(platform::PrinterHandle handle) : handle_(handle) {}
    ~PrinterCloser() { platform::ClosePrinter(handle_); }
    PrinterCloser(const PrinterCloser&) = delete;
    PrinterCloser& operator=(const PrinterCloser&) = delete;

private:
    platform::PrinterHandle handle_;
};

} // namespace

SwitchStatus SwitchPrinterWatch(const std::string& printerName, bool supervised, uint32_t* error) {
    *error = 0;
    platform::PrinterHandle printer = nullptr;
    const platform::PRINTER_DEFAULTSA defaults{"RAW", nullptr, platform::PRINTER_ALL_ACCESS};
    if (!platform::OpenPrinterA(printerName.c_str(), &printer, &defaults)) {
        *error = platform::GetLastError();
        return SwitchStatus::kCannotOpen;
    }
    PrinterCloser closer(printer);

    uint32_t needed = 0;
    // A null buffer of size 0 must fail with kErrorInsufficientBuffer, which is the expected
    // result here and leaves the required byte count in needed.
    if (platform::GetPrinterA(printer, 2, nullptr, 0, &needed) ||
        platform::GetLastError() != platform::kErrorInsufficientBuffer || needed == 0) {
        *error = platform::GetLastError();
        return SwitchStatus::kCannotOpen;
    }
    std::vector<uint8_t> info;
    try {
        info.assign(needed, 0);
    } catch (const std::bad_alloc&) {
        *error = platform::kErrorNotEnoughMemory;
        return SwitchStatus::kCannotOpen;
    }
    if (!platform::GetPrinterA(printer, 2, info.data(), static_cast<uint32_t>(info.size()), &needed)) {
        *error = platform::GetLastError();
        return SwitchStatus::kCannotOpen;
    }
    // Points into info, so the bit changed below is in the bytes SetPrinterA receives.
    auto* record = reinterpret_cast<platform::PRINTER_INFO_2A*>(info.data());
    if (supervised) {
        record->Attributes |= platform::PRINTER_ATTRIBUTE_ENABLE_BIDI;
    } else {
        record->Attributes &= ~platform::PRINTER_ATTRIBUTE_ENABLE_BIDI;
    }
    if (!platform::SetPrinterA(printer, 2, info.data(), 0)) {
        *error = platform::GetLastError();
        return SwitchStatus::kCannotWrite;
    }
    return SwitchStatus::kDone;
}

} // namespace printerwatch
