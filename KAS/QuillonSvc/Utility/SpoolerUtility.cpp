/*
 * Deletes and queries print jobs and changes printer attributes through the spooler. Each public
 * function works on its own PrinterHandleGuard, so no handle is shared between calls. The job
 * queries go through ReadJob, whose result lives in a buffer the caller must keep, and the two
 * attribute setters go through ChangeAttributes with the bits to set or clear.
 */
#include "Utility/SpoolerUtility.h"

#include "Utility/PrinterHandleGuard.h"
#include "platform/PrinterApi.h"
#include "platform/WinError.h"

#include <vector>

namespace utility {

namespace {

// Bounds the reads of a record that keeps growing: after the fourth buffer that is too small, the
// job counts as unreadable.
constexpr int kJobReadAttempts = 4;

// The job's level-1 record in buffer (size query, then a zeroed buffer of that size); null when it cannot be
// read. The record points into the buffer. A record that grew between the size query and the read (the
// delivery changing the job's state meanwhile) is read again at its new size.
const platform::JOB_INFO_1W* ReadJob(platform::PrinterHandle printer, uint32_t jobId, std::vector<uint8_t>* buffer) {
    uint32_t needed = 0;
    // The result is ignored because a call without a buffer is made just for the size. If none is
    // reported, needed stays 0 and the loop is skipped.
    platform::GetJobW(printer, jobId, 1, nullptr, 0, &needed);
    for (int attempt = 0; attempt < kJobReadAttempts && needed >= sizeof(platform::JOB_INFO_1W); ++attempt) {
        buffer->assign(needed, 0);
        // needed goes in as the buffer size and comes back as the size required, so a buffer that
        // was too small is enlarged by the next pass.
        if (platform::GetJobW(printer, jobId, 1, buffer->data(), needed, &needed)) {
            return reinterpret_cast<const platform::JOB_INFO_1W*>(buffer->data());
        }
        // A larger buffer cures no other error, so trying again would be pointless.
        if (platform::GetLastError() != platform::kErrorInsufficientBuffer) {
            break;
        }
    }
    return nullptr;
}

// Copies a text out of the job buffer so that it outlives the buffer; null gives an empty text. A
// text of 600 units is cut to 511, which leaves one of the 512 for a terminator.
std::u16string BoundedText(const char16_t* text) {
    if (text == nullptr) {
        return std::u16string();
    }
    std::u16string copy(text);
    if (copy.size() >= kJobInfoTextCapacity) {
        copy.resize(kJobInfoTextCapacity - 1);
    }
    return copy;
}

// Reads the printer's level-2 information, changes its attributes and writes it back.
int ChangeAttributes(const std::u16string& printerName, uint32_t setBits, uint32_t clearBits) {
    PrinterHandleGuard printer;
    if (!printer.Open(printerName, platform::PRINTER_ALL_ACCESS, true)) {
        return 0;
    }
    uint32_t needed = 0;
    platform::GetPrinterW(printer.Get(), 2, nullptr, 0, &needed);
    if (needed < sizeof(platform::PRINTER_INFO_2W)) {
        return 0;
    }
    std::vector<uint8_t> buffer(needed, 0);
    if (!platform::GetPrinterW(printer.Get(), 2, buffer.data(), needed, &needed)) {
        return 0;
    }
    // The record's text pointers lead into this same buffer, so it must stay alive and unmoved
    // until SetPrinterW has returned.
    auto* info = reinterpret_cast<platform::PRINTER_INFO_2W*>(buffer.data());
    // The other attributes are kept: clearing 0x400 in 0x440 leaves 0x40. A bit named in both
    // masks would end up set.
    info->Attributes = (info->Attributes & ~clearBits) | setBits;
    return platform::SetPrinterW(printer.Get(), 2, buffer.data(), 0) ? 1 : 0;
}

} // namespace

void DeleteJob(const std::u16string& printerName, uint32_t jobId) {
    PrinterHandleGuard printer;
    if (printer.Open(printerName, platform::PRINTER_ACCESS_ADMINISTER, false)) {
        platform::SetJobW(printer.Get(), jobId, 0, nullptr, platform::JOB_CONTROL_DELETE);
    }
}

int IsJobDeleting(const std::u16string& printerName, uint32_t jobId) {
    PrinterHandleGuard printer;
    if (!printer.Open(printerName, platform::PRINTER_ACCESS_ADMINISTER, false)) {
        return 0;
    }
    std::vector<uint8_t> buffer;
    const platform::JOB_INFO_1W* job = ReadJob(printer.Get(), jobId, &buffer);
    return job != nullptr && (job->Status & platform::JOB_STATUS_DELETING) != 0 ? 1 : 0;
}

void GetJobInfo(std::u16string* machineName, std::u16string* userName, std::u16string* documentName,
                const std::u16string& printerName, uint32_t jobId) {
    std::u16string machine, user, document;
    PrinterHandleGuard printer;
    if (printer.Open(printerName, platform::PRINTER_ACCESS_ADMINISTER, false)) {
        std::vector<uint8_t> buffer;
        const platform::JOB_INFO_1W* job = ReadJob(printer.Get(), jobId, &buffer);
        if (job != nullptr) {
            machine = BoundedText(job->pMachineName);
            user = BoundedText(job->pUserName);
            document = BoundedText(job->pDocument);
        }
    }
    // Written even after a failed open or read, so the caller is not left with the texts of an
    // earlier job. A null output is skipped.
    if (machineName != nullptr) {
        *machineName = machine;
    }
    if (userName != nullptr) {
        *userName = user;
    }
    if (documentName != nullptr) {
        *documentName = document;
    }
}

int SetPrinterOnline(const std::u16string& printerName) {
    return ChangeAttributes(printerName, 0, platform::PRINTER_ATTRIBUTE_WORK_OFFLINE);
}

int SetPrinterBidi(const std::u16string& printerName, int flag) {
    return flag != 0 ? ChangeAttributes(printerName, platform::PRINTER_ATTRIBUTE_ENABLE_BIDI, 0)
                     : ChangeAttributes(printerName, 0, platform::PRINTER_ATTRIBUTE_ENABLE_BIDI);
}

} // namespace utility
