/*
 * Polls a printer's spooler queue until it is seen empty or the readings run out. CheckQueuedJobs
 * opens the printer once and calls ReadJobCount on the same handle for each reading. The first
 * failed reading ends the check as kUnreadable.
 */
#include "QueuedJobsCheck.h"

#include "platform/PrinterApi.h"
#include "platform/WinError.h"

#include <chrono>
#include <new>
#include <thread>
#include <vector>

namespace kyvcom {

namespace {

// Built only after OpenPrinterA has succeeded, so the destructor closes without testing the
// handle.
class PrinterCloser {
public:
    explicit PrinterCloser(platform::PrinterHandle handle) : handle_(handle) {}
    ~PrinterCloser() { platform::ClosePrinter(handle_); }
    PrinterCloser(const PrinterCloser&) = delete;
    PrinterCloser& operator=(const PrinterCloser&) = delete;

private:
    platform::PrinterHandle handle_;
};

// The printer's undelivered job count from its level-2 information.
bool ReadJobCount(platform::PrinterHandle printer, uint32_t* jobs, uint32_t* error) {
    uint32_t needed = 0;
    // With no buffer this call is expected to fail for lack of space and give the size in needed.
    // Any other outcome counts as unreadable.
    if (platform::GetPrinterA(printer, 2, nullptr, 0, &needed) ||
        platform::GetLastError() != platform::kErrorInsufficientBuffer || needed == 0) {
        *error = platform::GetLastError();
        return false;
    }
    std::vector<uint8_t> buffer;
    try {
        buffer.assign(needed, 0);
    } catch (const std::bad_alloc&) {
        *error = platform::kErrorNotEnoughMemory;
        return false;
    }
    // If the information has outgrown the buffer since the size query, this reading fails with the
    // platform error and is not repeated.
    if (!platform::GetPrinterA(printer, 2, buffer.data(), static_cast<uint32_t>(buffer.size()), &needed)) {
        *error = platform::GetLastError();
        return false;
    }
    *jobs = reinterpret_cast<const platform::PRINTER_INFO_2A*>(buffer.data())->cJobs;
    return true;
}

} // namespace

QueueStatus CheckQueuedJobs(const std::string& printerName, int readings, int pauseMs, uint32_t* jobs,
                            uint32_t* error) {
    *jobs = 0;
    *error = 0;
    platform::PrinterHandle printer = nullptr;
    const platform::PRINTER_DEFAULTSA defaults{nullptr, nullptr, platform::PRINTER_ACCESS_USE};
    if (!platform::OpenPrinterA(printerName.c_str(), &printer, &defaults)) {
        *error = platform::GetLastError();
        return QueueStatus::kUnreadable;
    }
    PrinterCloser closer(printer);
    // With 3 readings and a pause of 200 ms, a queue that stays busy is reported after about 600
    // ms, as the last reading is followed by a pause too. With readings at 0 the loop is skipped
    // and the result is kJobsQueued with *jobs at 0.
    for (int reading = 0; reading < readings; ++reading) {
        if (!ReadJobCount(printer, jobs, error)) {
            return QueueStatus::kUnreadable;
        }
        if (*jobs == 0) {
            return QueueStatus::kEmpty;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
    return QueueStatus::kJobsQueued;
}

} // namespace kyvcom
