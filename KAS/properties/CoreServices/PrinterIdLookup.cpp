#include "PrinterIdLookup.h"

#include "centrepipes/StoredPrinterId.h"
#include "platform/PrinterApi.h"
#include "platform/Text.h"
#include "platform/WinError.h"

#include <string>

namespace coreservices {

namespace {

// Prefix and suffix together, terminator included.
constexpr size_t kEventNameUnits = 260;

} // namespace

bool ReadPrinterId(const char16_t* printerName, char16_t* id) {
    if (printerName == nullptr || id == nullptr) {
        return false;
    }
    // Only a value of exactly 40 characters and the terminator is an ID.
    const centrepipes::StoredPrinterId stored = centrepipes::ReadStoredPrinterId(printerName);
    if (!stored.IsId()) {
        return false;
    }
    std::u16string text = stored.text;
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
