/*
 * Copies a raw status buffer into a fixed area, keeping an extension word only when its chain bit
 * is set and the buffer reaches its end.
 */
#include "PrinterRawStatus.h"

#include <cstring>

namespace coreservices {

PrinterRawStatus::PrinterRawStatus(quillonUI1::ILogger* logger) : logger_(logger) {
    (void)logger_;
}

void PrinterRawStatus::Parse(const uint8_t* bytes, size_t length) {
    if (bytes == nullptr || length < kStatusBytes) {
        return;
    }
    std::memcpy(area_, bytes, kStatusBytes);
    // Clears both words first, so none survives from an earlier call.
    std::memset(area_ + 16, 0, 8);
    if (length >= 20 && (bytes[0] & 0x08) != 0) {
        std::memcpy(area_ + 16, bytes + 16, 4);
        if (length >= 24 && (bytes[16] & 0x80) != 0) {
            std::memcpy(area_ + 20, bytes + 20, 4);
        }
    }
    index_ = -1;
    valid_ = true;
}

} // namespace coreservices
