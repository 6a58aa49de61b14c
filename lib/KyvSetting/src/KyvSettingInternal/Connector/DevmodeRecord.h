#pragma once
// A printer's DEVMODE as the DEVMODE connectors obtain it: the PRINTER_INFO_8 (global) or PRINTER_INFO_9 (the
// user's own) record fetched into a zero-filled block, and, when the record carries no DEVMODE, the one the
// user prints with from DocumentPropertiesW in a second block whose address is stored into the record (so
// SetPrinterW of the record stores it). Both blocks are freed with the object.
#include "platform/PrinterApi.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace KyvSettingInternal {

class DevmodeRecord {
public:
    // Which failure texts the steps log: a reader's Get ("GetPrinterW failed", no text for a failed record
    // fetch) or any other request ("GetPrinterW 1 failed", "GetPrinterW 2 failed").
    enum class Texts { Reader, Writer };

    DevmodeRecord() = default;
    DevmodeRecord(const DevmodeRecord&) = delete;
    DevmodeRecord& operator=(const DevmodeRecord&) = delete;

    // Fetches the record of level (8 or 9) for the open printer. Failures are logged at level 3 as
    // className "::" method " failed : " and the step's text, on behalf of owner; the fallback is logged at
    // level 6. False when a step failed or the DEVMODE is shorter than its own sizes say.
    bool Obtain(platform::PrinterHandle printer, const char16_t* printerName, uint32_t level, const char* className,
                const char* method, Texts texts, const void* owner);

    // DocumentPropertiesW with the DEVMODE as input and output (the driver merges and completes it in
    // place). False when the driver's DEVMODE would not fit the block that holds this one, or the call does
    // not answer IDOK.
    bool MergeThroughDocumentProperties(platform::PrinterHandle printer, const char16_t* printerName);

    // The DEVMODE (public part followed by its dmDriverExtra private bytes), valid while the object lives.
    platform::DEVMODEW* GetDevMode() const { return devMode_; }
    // The bytes from the DEVMODE's start to the end of the block that holds it (at least dmSize + dmDriverExtra).
    size_t GetDevModeRoom() const { return room_; }
    // The record for SetPrinterW.
    uint8_t* GetRecord() { return record_.data(); }

private:
    std::vector<uint8_t> record_;
    std::vector<uint8_t> fallback_;
    platform::DEVMODEW* devMode_ = nullptr;
    size_t room_ = 0;
};

} // namespace KyvSettingInternal
