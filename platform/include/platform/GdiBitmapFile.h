#pragma once
// BMP files as the drawing calls read and write them, for the page images of page jobs and for the filter
// programs that read those pages back. Pure functions on bytes: thread-safe, no I/O, nothing throws.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// A 24-bit image in the pixel layout of a bottom-up BMP: rows from the bottom of the image up, each row
// width x 3 bytes (blue, green, red) padded with zeros to a multiple of 4 bytes.
struct GdiImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels; // Stride() * height bytes

    size_t Stride() const { return (static_cast<size_t>(width) * 3 + 3) & ~static_cast<size_t>(3); }
    // The pixel at (x, y), y counted from the top, as 0xRRGGBB. The caller keeps x and y inside the image.
    uint32_t PixelAt(int32_t x, int32_t y) const;
};

// Row stride of a DIB: width x bits rounded up to whole 32-bit words, in bytes.
size_t GdiDibStride(int32_t width, uint32_t bitsPerPixel);

// Reads a BMP file: "BM" file header, an info header of 40 bytes or more, BI_RGB pixels of 1, 4, 8 (with
// their colour table), 24 or 32 bits, either row order; the result is converted to 24 bits. False with a
// reason naming what is wrong and with which value (truncated data, compression, sizes zero, negative or
// beyond the limits of Gdi.h) and *image untouched.
bool DecodeBmp(const std::vector<uint8_t>& file, GdiImage* image, std::string* reason);

// Writes a 24-bit bottom-up BMP (14-byte file header, 40-byte info header, the pixels) with the resolution
// given in dots per inch stored as pixels per metre.
std::vector<uint8_t> EncodeBmp(const GdiImage& image, int32_t xDpi, int32_t yDpi);

} // namespace platform
