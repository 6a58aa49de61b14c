#pragma once
// The printer's 32-byte raw status split into its 16 status bytes and its extension words: byte n at
// position n of GetStatusBytes, extension word 1 at 16 to 19, word 2 at 20 to 23 (zero when absent).
#include <cstddef>
#include <cstdint>

namespace quillonUI1 {
class ILogger;
}

namespace coreservices {

class PrinterRawStatus {
public:
    static constexpr size_t kAreaSize = 32;
    static constexpr size_t kStatusBytes = 16;

    explicit PrinterRawStatus(quillonUI1::ILogger* logger);

    // Takes the status bytes and the extension words that their chain bits announce (bit 0x08 of byte 0 for
    // word 1, bit 0x80 of byte 16 for word 2) as far as the buffer reaches. A buffer shorter than 16 bytes
    // (or null) is refused: nothing changes and the status stays invalid.
    void Parse(const uint8_t* bytes, size_t length);

    const uint8_t* GetStatusBytes() const { return area_; }
    bool IsValid() const { return valid_; }

private:
    quillonUI1::ILogger* logger_;
    uint8_t area_[kAreaSize] = {};
    int index_ = -1;
    bool valid_ = false;
};

} // namespace coreservices
