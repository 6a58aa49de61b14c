#include "PrinterIdLookup.h"

#include "platform/PrinterApi.h"
#include "platform/Text.h"
#include "platform/WinError.h"

#include <string>

namespace coreservices {

namespace {

constexpr uint32_t kPrinterIdBytes = 82;
// Prefix and suffix together, terminator included.
constexpr size_t kEventNameUnits = 260;

} // namespace

bool ReadPrinterId(const char16_t* printerName, char16_t* id) {
    if (printerName == nullptr || id == nullptr) {
        return false;
    }
    platform::PRINTER_DEFAULTSW defaults{u"RAW", nullptr, platform::PRINTER_ACCESS_USE};
    platform::PrinterHandle printer = nullptr;
    if (!platform::OpenPrinterW(printerName, &printer, &defaults)) {
        return false;
    }
    uint8_t data[kPrinterIdBytes] = {};
    uint32_t type = 0;
    uint32_t needed = 0;
    uint32_t error = platform::GetPrinterDataExW(printer, u"DsUser", u"PrinterID", &type, data, sizeof(data), &needed);
    platform::ClosePrinter(printer);
    if (error != platform::kErrorSuccess || needed != kPrinterIdBytes) {
        return false;
    }
    std::u16string text = platform::BytesToUtf16(data, sizeof(data));
    text.resize(kPrinterIdUnits - 1);
    text.copy(id, kPrinterIdUnits - 1);
    id[kPrinterIdUnits - 1] = u'\0';
    return true;
}

platform::Event* CreateNamedStopEvent(const char16_t* suffix, const char16_t* prefix) {
    std::u16string tail = suffix != nullptr ? suffix : u"";
    if (tail.size() >= kStopEventSuffixLimit) {
        return nullptr;
    }
    std::u16string name = std::u16string(prefix != nullptr ? prefix : u"") + tail;
    if (name.size() >= kEventNameUnits) {
        return nullptr;
    }
    // Named events of this platform carry no access list: every process of the machine may open, wait on,
    // set and reset them, which is what a stop event needs and nothing more.
    return platform::Event::Create(platform::Utf16ToUtf8(name), true, false).release();
}

bool CloseNamedEvent(platform::Event* event) {
    if (event == nullptr) {
        return false;
    }
    delete event;
    return true;
}

} // namespace coreservices
