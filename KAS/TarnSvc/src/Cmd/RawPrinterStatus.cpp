/*
 * Holds a printer status as a zero-padded block of fixed size, copying only the part of the raw
 * bytes that their own flags declare present.
 */
#include "RawPrinterStatus.h"

#include <cstring>

namespace Tarn {

namespace {
constexpr size_t kFixedSize = 16;
constexpr size_t kWordSize = 4;
constexpr uint8_t kExtensionPresent = 0x08; // byte 0: a first extension word follows
constexpr uint8_t kChainNext = 0x80;        // first byte of a word: another word follows
} // namespace

RawPrinterStatus::RawPrinterStatus() : sessionWord_(-1), valid_(false) {
    std::memset(bytes_, 0, sizeof(bytes_));
}

void RawPrinterStatus::Assign(const uint8_t* bytes, size_t size) {
    std::memset(bytes_, 0, sizeof(bytes_));
    if (bytes != nullptr) {
        std::memcpy(bytes_, bytes, size < kFixedSize ? size : kFixedSize);
        if (size > kFixedSize && (bytes[0] & kExtensionPresent) != 0) {
            // With byte 0 = 0x08 and 24 bytes given, the word at 16 is copied; the one at 20
            // follows only if byte 16 has 0x80 set. Incomplete words are dropped.
            for (size_t offset = kFixedSize; offset + kWordSize <= kSize && offset + kWordSize <= size;
                 offset += kWordSize) {
                std::memcpy(bytes_ + offset, bytes + offset, kWordSize);
                if ((bytes[offset] & kChainNext) == 0) {
                    break;
                }
            }
        }
    }
    sessionWord_ = -1;
    valid_ = true;
}

} // namespace Tarn
