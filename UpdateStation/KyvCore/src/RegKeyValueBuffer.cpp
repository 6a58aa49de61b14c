/*
 * Moves a key/value buffer between memory and one printer-data value of a print queue. load asks
 * for the value's size, reads it and narrows it to the flat form that fromString parses; save goes
 * the other way through toString. Each opens the queue for that one call, and OpenQueue closes it
 * on every return.
 */
#include "RegKeyValueBuffer.h"

#include "Text.h"

#include "platform/PrinterApi.h"
#include "platform/WinError.h"

#include <vector>

namespace kyvcore {

const char16_t RegKeyValueBuffer::kPrinterDataKey[] = u"DsUser";

namespace {

// An open queue, closed at the end of the scope.
class OpenQueue {
public:
    OpenQueue(const std::u16string& name, const platform::PRINTER_DEFAULTSW* defaults) {
        if (!platform::OpenPrinterW(name.c_str(), &handle_, defaults)) {
            // Keeps null as the one sign of failure: callers test get(), and the destructor then
            // closes nothing.
            handle_ = nullptr;
        }
    }
    ~OpenQueue() {
        if (handle_ != nullptr) {
            platform::ClosePrinter(handle_);
        }
    }
    OpenQueue(const OpenQueue&) = delete;
    OpenQueue& operator=(const OpenQueue&) = delete;
    platform::PrinterHandle get() const { return handle_; }

private:
    platform::PrinterHandle handle_ = nullptr;
};

} // namespace

bool RegKeyValueBuffer::load() {
    OpenQueue queue(printerName_, nullptr);
    if (queue.get() == nullptr) {
        return false;
    }
    uint32_t type = 0;
    uint32_t needed = 0;
    // With no buffer this call only asks for the size: a value that holds data answers
    // kErrorMoreData and puts its byte count in needed. A value of zero bytes does not, and so
    // counts as a failure below.
    const uint32_t asked =
        platform::GetPrinterDataExW(queue.get(), kPrinterDataKey, valueName_.c_str(), &type, nullptr, 0, &needed);
    if (asked == platform::kErrorFileNotFound) {
        return true;
    }
    if (asked != platform::kErrorMoreData) {
        return false;
    }
    // As many units as the value has bytes: room to spare, zero units only add NUL bytes.
    std::vector<char16_t> units(needed, 0);
    uint32_t size = 0;
    if (platform::GetPrinterDataExW(queue.get(), kPrinterDataKey, valueName_.c_str(), &type,
                                    reinterpret_cast<uint8_t*>(units.data()), needed,
                                    &size) != platform::kErrorSuccess ||
        type != platform::REG_MULTI_SZ) {
        return false;
    }
    // Sixteen bytes fill only eight of the sixteen units; the other eight stay zero and reach
    // fromString as trailing NULs.
    fromString(toNarrow(std::u16string(units.begin(), units.end())));
    return true;
}

bool RegKeyValueBuffer::save() {
    platform::PRINTER_DEFAULTSW defaults{nullptr, nullptr, platform::PRINTER_ALL_ACCESS};
    OpenQueue queue(printerName_, &defaults);
    if (queue.get() == nullptr) {
        return false;
    }
    const std::u16string wide = toWide(toString());
    std::vector<uint8_t> bytes;
    bytes.reserve(wide.size() * 2);
    for (char16_t unit : wide) {
        // Low byte first, whatever the host's byte order: 'm' is stored as 6D 00.
        bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    return platform::SetPrinterDataExW(queue.get(), kPrinterDataKey, valueName_.c_str(), platform::REG_MULTI_SZ,
                                       bytes.empty() ? nullptr : bytes.data(),
                                       static_cast<uint32_t>(bytes.size())) == platform::kErrorSuccess;
}

} // namespace kyvcore
