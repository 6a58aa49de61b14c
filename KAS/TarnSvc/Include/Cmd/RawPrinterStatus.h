#pragma once
// A printer's raw status as the centre service reports it: 16 fixed bytes (four status words as the printer
// sends them) and up to four chained 4-byte extension words.
#include <cstddef>
#include <cstdint>

namespace Tarn {

class RawPrinterStatus {
public:
    static constexpr size_t kSize = 32;

    RawPrinterStatus();

    // Copies bytes 0-15, then the extension words the chain reaches: the first when size is above 16 and bit
    // 0x08 of byte 0 is set, each next one while bit 0x80 of the previous word's first byte is set; the
    // words not reached (or beyond size) are zero. Marks the record valid.
    void Assign(const uint8_t* bytes, size_t size);

    const uint8_t* Bytes() const { return bytes_; }
    int32_t SessionWord() const { return sessionWord_; }
    bool IsValid() const { return valid_; }

private:
    uint8_t bytes_[kSize];
    int32_t sessionWord_;
    bool valid_;
};

} // namespace Tarn
