/*
 * Converts between the bytes of a BMP file and a GdiImage, which keeps blue, green and red bytes
 * per pixel with the bottom row first. DecodeBmp checks the headers, the image size, the colour
 * table and the pixel range against the file's length, then expands the accepted depths to 24 bits
 * in a local image that it hands over only on success. EncodeBmp goes the other way: it writes 54
 * bytes of headers through the little-endian helpers and appends the pixels as they are, because
 * memory and file share one layout.
 */
#include "platform/GdiBitmapFile.h"

#include "platform/Gdi.h"

#include <cmath>

namespace platform {

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;

// Built from single bytes, so neither the host's byte order nor alignment matters. There is no
// bounds check: the caller makes sure that at + 1 lies inside b.
uint16_t U16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
           (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
void Put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
// Lowest byte first: 54 (0x36) goes out as 36 00 00 00.
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) {
        b.push_back(static_cast<uint8_t>(v >> shift));
    }
}

// An inch is 254 tenths of a millimetre and a metre 10000, so 300 dpi gives 11811.02, stored as
// 11811.
int32_t PixelsPerMetre(int32_t dpi) {
    return static_cast<int32_t>(std::lround(dpi * 10000.0 / 254.0));
}

} // namespace

// y counts from the top but memory starts with the bottom row: with a height of 10, y = 0 reads
// stored row 9. The result is 0x00RRGGBB; x and y are not range-checked.
uint32_t GdiImage::PixelAt(int32_t x, int32_t y) const {
    const uint8_t* p = pixels.data() + static_cast<size_t>(height - 1 - y) * Stride() + static_cast<size_t>(x) * 3;
    return (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[0];
}

// Rows are padded to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
// words, 12 bytes.
size_t GdiDibStride(int32_t width, uint32_t bitsPerPixel) {
    return ((static_cast<size_t>(width) * bitsPerPixel + 31) / 32) * 4;
}

// On failure *image keeps its old content and reason, which may be null, gets the first check that
// failed.
bool DecodeBmp(const std::vector<uint8_t>& file, GdiImage* image, std::string* reason) {
    auto fail = [&](const std::string& why) {
        if (reason != nullptr) {
            *reason = why;
        }
        return false;
    };
    // The fixed-offset reads below end at byte 49, so this one check covers them; it also keeps
    // the subtraction in the header size check from wrapping.
    if (file.size() < kFileHeaderSize + kInfoHeaderSize) {
        return fail("the file holds " + std::to_string(file.size()) + " bytes, less than the " +
                    std::to_string(kFileHeaderSize + kInfoHeaderSize) + " of the BMP headers");
    }
    if (file[0] != 'B' || file[1] != 'M') {
        return fail("the file does not start with \"BM\"");
    }
    uint32_t pixelOffset = U32(file, 10);
    uint32_t headerSize = U32(file, 14);
    // A longer info header is accepted; its extra bytes are skipped, since the colour table is
    // located through headerSize.
    if (headerSize < kInfoHeaderSize || headerSize > file.size() - kFileHeaderSize) {
        return fail("unsupported or truncated info header of " + std::to_string(headerSize) + " bytes");
    }
    int32_t width = static_cast<int32_t>(U32(file, 18));
    int32_t rawHeight = static_cast<int32_t>(U32(file, 22));
    uint16_t planes = U16(file, 26);
    uint16_t bits = U16(file, 28);
    uint32_t compression = U32(file, 30);
    uint32_t colorsUsed = U32(file, 46);
    if (compression != BI_RGB) {
        return fail("compressed or bit-field pixels (compression " + std::to_string(compression) +
                    ") are not supported");
    }
    if (planes != 1) {
        return fail("planes is " + std::to_string(planes) + ", not 1");
    }
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) {
        return fail("unsupported depth of " + std::to_string(bits) + " bits per pixel");
    }
    // INT32_MIN is refused because it has no positive counterpart for the negation below.
    if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN) {
        return fail("bad image size " + std::to_string(width) + " x " + std::to_string(rawHeight));
    }
    bool topDown = rawHeight < 0;
    int32_t height = topDown ? -rawHeight : rawHeight;
    if (width > kGdiMaxBitmapSide || height > kGdiMaxBitmapSide ||
        static_cast<int64_t>(width) * height > kGdiMaxBitmapPixels) {
        return fail("image of " + std::to_string(width) + " x " + std::to_string(height) +
                    " pixels is larger than the limit of " + std::to_string(kGdiMaxBitmapSide) + " per side and " +
                    std::to_string(kGdiMaxBitmapPixels) + " pixels");
    }
    std::vector<uint32_t> palette;
    if (bits <= 8) {
        // A count of 0 stands for the full table, 16 entries at 4 bits. The check that follows
        // limits the loop to 256 entries.
        uint32_t entries = colorsUsed == 0 ? (1u << bits) : colorsUsed;
        if (entries > (1u << bits)) {
            return fail("colour table of " + std::to_string(entries) + " entries for " + std::to_string(bits) +
                        " bits per pixel");
        }
        size_t tableAt = kFileHeaderSize + headerSize;
        if (tableAt + static_cast<size_t>(entries) * 4 > file.size()) {
            return fail("truncated colour table of " + std::to_string(entries) + " entries");
        }
        for (uint32_t i = 0; i < entries; ++i) {
            // An entry takes four bytes: blue, green, red and one that is ignored.
            size_t at = tableAt + i * 4;
            palette.push_back((static_cast<uint32_t>(file[at + 2]) << 16) | (static_cast<uint32_t>(file[at + 1]) << 8) |
                              file[at]);
        }
    }
    size_t stride = GdiDibStride(width, bits);
    size_t need = stride * static_cast<size_t>(height);
    // The offset is compared with the file size first, so the subtraction after it cannot wrap.
    if (pixelOffset < kFileHeaderSize + headerSize || pixelOffset > file.size() || file.size() - pixelOffset < need) {
        return fail("truncated pixel data: " + std::to_string(need) + " bytes needed at offset " +
                    std::to_string(pixelOffset) + " of a file of " + std::to_string(file.size()) + " bytes");
    }

    GdiImage result;
    result.width = width;
    result.height = height;
    result.pixels.assign(result.Stride() * static_cast<size_t>(height), 0);
    for (int32_t row = 0; row < height; ++row) {
        // Row index counted from the bottom, the order of the result.
        int32_t fromBottom = topDown ? height - 1 - row : row;
        const uint8_t* src = file.data() + pixelOffset + static_cast<size_t>(row) * stride;
        uint8_t* dst = result.pixels.data() + static_cast<size_t>(fromBottom) * result.Stride();
        for (int32_t x = 0; x < width; ++x) {
            uint32_t rgb = 0;
            if (bits == 24 || bits == 32) {
                // At 32 bits the step is four bytes and the fourth is dropped.
                const uint8_t* p = src + static_cast<size_t>(x) * (bits / 8);
                rgb = (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[0];
            } else {
                // The leftmost pixel sits in the highest bits of a byte. At 4 bits, x = 3 gives
                // bit 12: byte 1, shift 8 - 4 - 4 = 0, the low half.
                size_t bitIndex = static_cast<size_t>(x) * bits;
                uint32_t index = (src[bitIndex / 8] >> (8 - bits - bitIndex % 8)) & ((1u << bits) - 1);
                // The table may hold fewer colours than the depth can express, so a pixel can
                // point past its end.
                if (index >= palette.size()) {
                    return fail("pixel (" + std::to_string(x) + ", " + std::to_string(row) + ") uses colour " +
                                std::to_string(index) + " beyond the table of " + std::to_string(palette.size()));
                }
                rgb = palette[index];
            }
            dst[x * 3] = static_cast<uint8_t>(rgb);
            dst[x * 3 + 1] = static_cast<uint8_t>(rgb >> 8);
            dst[x * 3 + 2] = static_cast<uint8_t>(rgb >> 16);
        }
    }
    *image = std::move(result);
    return true;
}

// The sizes in the headers come from the stride and height, so image.pixels must hold exactly that
// many bytes.
std::vector<uint8_t> EncodeBmp(const GdiImage& image, int32_t xDpi, int32_t yDpi) {
    uint32_t pixelBytes = static_cast<uint32_t>(image.Stride() * static_cast<size_t>(image.height));
    uint32_t offset = static_cast<uint32_t>(kFileHeaderSize + kInfoHeaderSize);
    std::vector<uint8_t> out;
    out.reserve(offset + pixelBytes);
    out.push_back('B');
    out.push_back('M');
    Put32(out, offset + pixelBytes);
    Put16(out, 0);
    Put16(out, 0);
    Put32(out, offset);
    Put32(out, kInfoHeaderSize);
    Put32(out, static_cast<uint32_t>(image.width));
    // A positive height declares the rows bottom first, as they are stored.
    Put32(out, static_cast<uint32_t>(image.height));
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, BI_RGB);
    Put32(out, pixelBytes);
    Put32(out, static_cast<uint32_t>(PixelsPerMetre(xDpi)));
    Put32(out, static_cast<uint32_t>(PixelsPerMetre(yDpi)));
    // Zero colours used and zero important ones: 24-bit pixels follow the headers with no table
    // between.
    Put32(out, 0);
    Put32(out, 0);
    out.insert(out.end(), image.pixels.begin(), image.pixels.end());
    return out;
}

} // namespace platform
