/*
 * Converts between the 54 raw header bytes and the struct fields, and works out row and raster
 * sizes. Reading goes through read and parse, which take the fields as they come; the caller then
 * judges them with hasKnownSignature, computedImageSize and its own tests.
 */
#include "parser/BitmapFileHeader.h"

#include <cstring>

namespace kyvgdi {
namespace {
uint16_t get16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint32_t get32(const uint8_t* p) {
    // Each byte is widened to unsigned before the shift, since shifting a promoted int by 24 could
    // reach the sign bit. Going byte by byte also allows unaligned offsets such as b + 2.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
void put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<uint8_t>(v >> (8 * i));
    }
}
} // namespace

bool BitmapFileHeader::read(FILE* file) {
    uint8_t bytes[kSize];
    // A short read returns before parse, so the fields keep their earlier values.
    if (file == nullptr || std::fread(bytes, 1, kSize, file) != kSize) {
        return false;
    }
    return parse(bytes);
}

bool BitmapFileHeader::parse(const uint8_t* b) {
    signature[0] = static_cast<char>(b[0]);
    signature[1] = static_cast<char>(b[1]);
    fileSize = get32(b + 2);
    reserved = get32(b + 6);
    bitsOffset = get32(b + 10);
    headerSize = get32(b + 14);
    width = static_cast<int32_t>(get32(b + 18));
    // Height is signed because a bitmap stored top-down has a negative one; computedImageSize
    // answers 0 for it.
    height = static_cast<int32_t>(get32(b + 22));
    planes = get16(b + 26);
    bitCount = get16(b + 28);
    compression = get32(b + 30);
    imageSize = get32(b + 34);
    xPelsPerMeter = static_cast<int32_t>(get32(b + 38));
    yPelsPerMeter = static_cast<int32_t>(get32(b + 42));
    colorsUsed = get32(b + 46);
    colorsImportant = get32(b + 50);
    return true;
}

void BitmapFileHeader::write(uint8_t* b) const {
    std::memset(b, 0, kSize);
    b[0] = static_cast<uint8_t>(signature[0]);
    b[1] = static_cast<uint8_t>(signature[1]);
    put32(b + 2, fileSize);
    put32(b + 6, reserved);
    put32(b + 10, bitsOffset);
    put32(b + 14, headerSize);
    put32(b + 18, static_cast<uint32_t>(width));
    put32(b + 22, static_cast<uint32_t>(height));
    put16(b + 26, planes);
    put16(b + 28, bitCount);
    put32(b + 30, compression);
    put32(b + 34, imageSize);
    put32(b + 38, static_cast<uint32_t>(xPelsPerMeter));
    put32(b + 42, static_cast<uint32_t>(yPelsPerMeter));
    put32(b + 46, colorsUsed);
    put32(b + 50, colorsImportant);
}

bool BitmapFileHeader::hasKnownSignature() const {
    static const char* const kSignatures[] = {"BM", "BA", "CI", "CP", "IC", "PT"};
    for (const char* s : kSignatures) {
        // The signature has no terminating zero, so its two characters are compared one by one.
        if (signature[0] == s[0] && signature[1] == s[1]) {
            return true;
        }
    }
    return false;
}

uint64_t BitmapFileHeader::rowStride(uint64_t w, int bits) {
    if (bits == 24) {
        // Five pixels take 15 bytes, and (15 + 3) with the low two bits cleared gives 16.
        return (w * 3 + 3) & ~uint64_t(3);
    }
    // Depths other than 24 all get the 1-bit formula; 1016 dots give 1047 / 32 = 32 words, or 128
    // bytes.
    return ((w + 31) / 32) * 4;
}

uint64_t BitmapFileHeader::computedImageSize() const {
    if (width <= 0 || height <= 0 || (bitCount != 24 && bitCount != 1)) {
        return 0;
    }
    const uint64_t size = rowStride(static_cast<uint64_t>(width), bitCount) * static_cast<uint64_t>(height);
    // Zero doubles as the refusal value, so callers test for it before allocating. The imageSize
    // field of the header plays no part.
    return size > kMaxImageBytes ? 0 : size;
}

} // namespace kyvgdi
