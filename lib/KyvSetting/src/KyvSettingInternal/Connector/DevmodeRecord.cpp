/*
 * Fetches a printer's DEVMODE into blocks held by the object and passes changes to it through the
 * driver. Obtain reads the printer record, turns to DocumentPropertiesW when the record carries no
 * DEVMODE, and sets devMode_ only after the size checks. MergeThroughDocumentProperties relies on
 * that pointer and on room_, so Obtain must succeed first. devMode_ points into record_ or
 * fallback_ and does not outlive their next reallocation.
 */
#include "DevmodeRecord.h"

#include "KyvSettingLog.h"
#include "platform/WinError.h"

#include <cstring>
#include <new>

namespace KyvSettingInternal {

namespace {

// Both record levels hold one DEVMODE pointer first (PRINTER_INFO_8W and PRINTER_INFO_9W).
platform::DEVMODEW** DevModeSlot(std::vector<uint8_t>& record) {
    return &reinterpret_cast<platform::PRINTER_INFO_9W*>(record.data())->pDevMode;
}

// Turns an allocation failure into false, so that Obtain can log which of its two blocks failed.
bool Allocate(std::vector<uint8_t>& block, size_t size) {
    try {
        block.assign(size, 0);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

} // namespace

// Picks up owner, className and method by name from the function around it, and text must be a
// string literal because it is joined to the format.
#define KYVSETTING_DEVMODE_FAIL(text)                                                                                  \
    KYVSETTING_LOG(KYVBASE_LOG_ERROR, owner, "%S::%S failed : " text, className, method)

bool DevmodeRecord::Obtain(platform::PrinterHandle printer, const char16_t* printerName, uint32_t level,
                           const char* className, const char* method, Texts texts, const void* owner) {
    // Cleared first, so after a failed call devMode_ is null and a merge is refused.
    devMode_ = nullptr;
    room_ = 0;
    const bool writer = texts == Texts::Writer;

    // An error left over from an earlier call could otherwise pass for this call's "insufficient
    // buffer".
    platform::SetLastError(platform::kErrorSuccess);
    uint32_t needed = 0;
    bool sized = platform::GetPrinterW(printer, level, nullptr, 0, &needed);
    // Asking for the size with no buffer is expected to fail with "insufficient buffer"; another
    // error, or a size too small for the structure, ends the call.
    if (!(sized || platform::GetLastError() == platform::kErrorInsufficientBuffer) || needed == 0 ||
        needed < sizeof(platform::PRINTER_INFO_9W)) {
        if (writer) {
            KYVSETTING_DEVMODE_FAIL("GetPrinterW 1 failed");
        } else {
            KYVSETTING_DEVMODE_FAIL("GetPrinterW failed");
        }
        return false;
    }
    if (!Allocate(record_, needed)) {
        KYVSETTING_DEVMODE_FAIL("Mem Alloc 1 failed");
        return false;
    }
    if (!platform::GetPrinterW(printer, level, record_.data(), needed, &needed)) {
        // For the reader's texts this failure returns false without a log line.
        if (writer) {
            KYVSETTING_DEVMODE_FAIL("GetPrinterW 2 failed");
        }
        return false;
    }

    platform::DEVMODEW* devMode = *DevModeSlot(record_);
    if (devMode != nullptr) {
        // The record's DEVMODE lies in the record's block: its room ends there.
        const uint8_t* start = reinterpret_cast<const uint8_t*>(devMode);
        if (start < record_.data() || start >= record_.data() + record_.size()) {
            KYVSETTING_DEVMODE_FAIL("invalid DEVMODE");
            return false;
        }
        // The room runs from the DEVMODE to the end of the block: in a record of 1000 bytes with
        // the DEVMODE at offset 200 it is 800.
        room_ = static_cast<size_t>(record_.data() + record_.size() - start);
    } else {
        KYVSETTING_LOG(KYVBASE_LOG_DEBUG, owner,
                       "%S::%S : GetPrinter didn't fill in the DEVMODE, try to get it by calling DocumentProperties",
                       className, method);
        int32_t size = platform::DocumentPropertiesW(nullptr, printer, printerName, nullptr, nullptr, 0);
        if (size <= 0) {
            KYVSETTING_DEVMODE_FAIL("DocumentProperties 1 failed");
            return false;
        }
        if (!Allocate(fallback_, static_cast<size_t>(size))) {
            KYVSETTING_DEVMODE_FAIL("Mem Alloc 2 failed");
            return false;
        }
        devMode = reinterpret_cast<platform::DEVMODEW*>(fallback_.data());
        if (platform::DocumentPropertiesW(nullptr, printer, printerName, devMode, nullptr, platform::DM_OUT_BUFFER) !=
            platform::IDOK) {
            KYVSETTING_DEVMODE_FAIL("DocumentProperties 2 failed");
            return false;
        }
        *DevModeSlot(record_) = devMode;
        // The record's slot now points into fallback_, so both blocks must stay alive together.
        room_ = fallback_.size();
    }

    // The public part is read field by field through the structure: it must be whole, and the private part
    // must lie inside the block.
    if (room_ < platform::kDevModePublicSize || devMode->dmSize < platform::kDevModePublicSize ||
        static_cast<size_t>(devMode->dmSize) + devMode->dmDriverExtra > room_) {
        // For example, with a room of 800, a dmSize of 220 and a dmDriverExtra of 600 are refused,
        // as 820 bytes would run past the block.
        KYVSETTING_DEVMODE_FAIL("invalid DEVMODE");
        return false;
    }
    devMode_ = devMode;
    return true;
}

#undef KYVSETTING_DEVMODE_FAIL

bool DevmodeRecord::MergeThroughDocumentProperties(platform::PrinterHandle printer, const char16_t* printerName) {
    if (devMode_ == nullptr) {
        return false;
    }
    // The output is the driver's whole DEVMODE: it is written over this one only when it fits its block.
    int32_t size = platform::DocumentPropertiesW(nullptr, printer, printerName, nullptr, nullptr, 0);
    if (size <= 0 || static_cast<size_t>(size) > room_) {
        return false;
    }
    // The same block is input and output: the driver merges the fields named in dmFields and
    // writes its result back in place.
    return platform::DocumentPropertiesW(nullptr, printer, printerName, devMode_, devMode_,
                                         platform::DM_IN_BUFFER | platform::DM_OUT_BUFFER) == platform::IDOK;
}

} // namespace KyvSettingInternal
