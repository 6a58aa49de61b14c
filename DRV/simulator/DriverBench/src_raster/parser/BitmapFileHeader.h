#pragma once
// The 54 header bytes of a bitmap file (file header and 40-byte information header), little-endian, read
// field by field.
#include <cstdint>
#include <cstdio>

namespace kyvgdi {

struct BitmapFileHeader {
    static constexpr size_t kSize = 54;
    // Largest raster a bitmap may announce: 1 GiB (a 1200-dpi card page is about 32 MiB).
    static constexpr uint64_t kMaxImageBytes = 1ull << 30;

    char signature[2] = {0, 0};
    uint32_t fileSize = 0;
    uint32_t reserved = 0;
    uint32_t bitsOffset = 0;
    uint32_t headerSize = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t planes = 0;
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t imageSize = 0;
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    uint32_t colorsUsed = 0;
    uint32_t colorsImportant = 0;

    // Reads the 54 bytes; false on a short read.
    bool read(FILE* file);
    bool parse(const uint8_t* bytes);
    // Writes the 54 bytes.
    void write(uint8_t* bytes) const;
    // One of "BM", "BA", "CI", "CP", "IC", "PT".
    bool hasKnownSignature() const;
    // Bytes of one stored row: 24 bits rows of 3 x width rounded up to 4, 1 bit ((width + 31) / 32) x 4.
    static uint64_t rowStride(uint64_t width, int bitCount);
    // The raster size of a bottom-up 24-bit or 1-bit bitmap computed from width and height (64 bits); 0 when
    // the width or height is not positive, the depth is another, or it exceeds kMaxImageBytes.
    uint64_t computedImageSize() const;
};

} // namespace kyvgdi
