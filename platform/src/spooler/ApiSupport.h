#pragma once
// Helpers the handle calls share: text in, records out, handle lookups.
#include "PrinterHandleTable.h"
#include "RecordPacker.h"
#include "SpoolerStore.h"

#include "platform/PrinterApi.h"
#include "platform/Text.h"
#include "platform/WinError.h"

#include <string>

namespace platform {
namespace spooler {
namespace api {

// Caller text: UTF-16 (null -> "") and UTF-8 (null -> "").
inline std::string In(const char16_t* text) {
    if (text == nullptr) {
        return std::string();
    }
    std::u16string wide;
    while (*text != u'\0') {
        wide.push_back(*text++);
    }
    return Utf16ToUtf8(wide);
}
inline std::string In(const char* text) {
    return text == nullptr ? std::string() : std::string(text);
}

// Sets the last error and returns false (for BOOL-style calls).
inline bool Fail(uint32_t error) {
    SetLastError(error);
    return false;
}
inline bool Succeed() {
    SetLastError(kErrorSuccess);
    return true;
}

// Measures what fill writes, reports it in *pcbNeeded, and writes it when cbBuf is enough
// (ERROR_INSUFFICIENT_BUFFER otherwise, also for a size query with no buffer).
template <class Fill> bool PackInto(uint8_t* buffer, uint32_t cbBuf, uint32_t* pcbNeeded, size_t fixedSize, Fill fill) {
    RecordPacker measure(nullptr, fixedSize);
    fill(measure);
    size_t needed = measure.Needed();
    if (pcbNeeded != nullptr) {
        *pcbNeeded = static_cast<uint32_t>(needed);
    }
    if (needed > 0xFFFFFFFFu) {
        return Fail(kErrorNotEnoughMemory);
    }
    if (buffer == nullptr || cbBuf < needed) {
        return Fail(kErrorInsufficientBuffer);
    }
    RecordPacker writer(buffer, fixedSize);
    fill(writer);
    return Succeed();
}

// The printer behind a handle (job count filled in). 1801 when it was deleted since the handle was opened.
uint32_t PrinterOf(const PrinterHandleState& state, PrinterRecord* record);

// The DEVMODE a user prints with: their own, else the printer's global one.
uint32_t EffectiveDevMode(const std::string& printer, DevMode* devMode);

// Parses a stored DEVMODE; false for damaged bytes.
bool Parse(const std::vector<uint8_t>& bytes, DevMode* devMode);

} // namespace api
} // namespace spooler
} // namespace platform
