#pragma once
// Loads a page bitmap for the encoder: a 24-bit or 1-bit uncompressed bitmap, bottom-up (positive height),
// one plane, of at most 1 GiB of bits. The raster size is computed from the width and height (rows padded to
// four bytes), never taken from the header; the file must hold all of it.
#include "parser/BitmapFileHeader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace driverbench {

class BmpReader {
public:
    BmpReader() = default;
    ~BmpReader();
    BmpReader(const BmpReader&) = delete;
    BmpReader& operator=(const BmpReader&) = delete;

    // False (with a reason) for a missing or short file and for a refused format.
    bool load(const std::string& path, std::string* reason = nullptr);
    // Releases the bits.
    void release();

    const kyvgdi::BitmapFileHeader& header() const { return header_; }
    const uint8_t* bits() const { return bits_; }
    size_t imageSize() const { return imageSize_; }
    const std::vector<uint8_t>& palette() const { return palette_; }

private:
    kyvgdi::BitmapFileHeader header_;
    uint8_t* bits_ = nullptr;
    size_t imageSize_ = 0;
    std::vector<uint8_t> palette_;
};

} // namespace driverbench
