/*
 * Appends strings, DEVMODEs and raw bytes behind the fixed records. Each piece gets its place from
 * Reserve(), which advances used_ with or without a buffer, so the measuring and writing passes
 * must make the same calls in the same order.
 */
#include "RecordPacker.h"

#include "platform/Text.h"

namespace platform {
namespace spooler {

uint8_t* RecordPacker::Reserve(size_t size, size_t alignment) {
    // Rounds up to a multiple of alignment: 13 with alignment 4 gives 16 / 4 * 4 = 16. This aligns
    // the offset, not the address.
    used_ = (used_ + alignment - 1) / alignment * alignment;
    uint8_t* at = buffer_ != nullptr ? buffer_ + used_ : nullptr;
    used_ += size;
    return at;
}

char16_t* RecordPacker::Text(const std::string& utf8, char16_t*) {
    std::u16string wide = Utf8ToUtf16(utf8);
    uint8_t* at = Reserve((wide.size() + 1) * 2, 2);
    if (at == nullptr) {
        return nullptr;
    }
    // Runs one past the text to write the terminator.
    for (size_t i = 0; i <= wide.size(); ++i) {
        char16_t unit = i < wide.size() ? wide[i] : u'\0';
        std::memcpy(at + i * 2, &unit, 2);
    }
    return reinterpret_cast<char16_t*>(at);
}

char* RecordPacker::Text(const std::string& utf8, char*) {
    uint8_t* at = Reserve(utf8.size() + 1, 1);
    if (at == nullptr) {
        return nullptr;
    }
    std::memcpy(at, utf8.data(), utf8.size());
    at[utf8.size()] = 0;
    return reinterpret_cast<char*>(at);
}

DEVMODEW* RecordPacker::PutDevMode(const DevMode& devMode) {
    uint8_t* at = Reserve(devMode.Size(), 8);
    if (at == nullptr) {
        return nullptr;
    }
    DevModeToMemory(devMode, at);
    return reinterpret_cast<DEVMODEW*>(at);
}

uint8_t* RecordPacker::Bytes(const std::vector<uint8_t>& bytes, size_t alignment) {
    uint8_t* at = Reserve(bytes.size(), alignment);
    // data() of an empty vector may be null, which memcpy() must not be given.
    if (at != nullptr && !bytes.empty()) {
        std::memcpy(at, bytes.data(), bytes.size());
    }
    return at;
}

} // namespace spooler
} // namespace platform
