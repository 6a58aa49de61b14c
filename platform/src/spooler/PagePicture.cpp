// The pictures a page job takes, turned into the 24-bit bitmap the driver's filter renders (Spooler.h).
#include "platform/Spooler.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>
#include <png.h>

namespace platform {
namespace spooler {

namespace {

// A picture larger than this is refused before anything is allocated for it (a card at 1200 dpi is about
// 4100 x 2600 dots).
constexpr uint32_t kMaxSide = 20000;
// Both limits count: 20000 x 20000 passes the side limit but not this one, while 8192 x 8192 is
// exactly 67108864 pixels and still accepted.
constexpr uint64_t kMaxPixels = 64ull * 1024 * 1024;

// A bottom-up 24-bit picture (blue, green, red; rows padded to four bytes).
struct Picture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rows;
    // Adding 3 and clearing the two low bits rounds up to a multiple of four: 5 pixels take 15
    // bytes and a stride of 16, 4 pixels take 12 and need no padding.
    size_t Stride() const { return (static_cast<size_t>(width) * 3 + 3) & ~static_cast<size_t>(3); }
    uint8_t* Row(uint32_t fromBottom) { return rows.data() + fromBottom * Stride(); }
    void Allocate(uint32_t w, uint32_t h) {
        width = w;
        height = h;
        // The zero fill covers the row padding too. Decoders write only the pixel bytes, so the
        // padding stays zero, as IsConvertedForm expects of a finished bitmap.
        rows.assign(Stride() * h, 0);
    }
};

std::string Size(uint64_t width, uint64_t height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

bool SizeAccepted(uint64_t width, uint64_t height, std::string* reason) {
    if (width == 0 || height == 0) {
        *reason = "the picture has no pixels (" + Size(width, height) + ")";
        return false;
    }
    // The sides are tested before the product, so the multiplication only happens for values up to
    // 20000 and cannot overflow. A negative BMP width arrives here as a huge unsigned number and
    // is refused by the first test.
    if (width > kMaxSide || height > kMaxSide || width * height > kMaxPixels) {
        *reason = "the picture is too large (" + Size(width, height) + " pixels; at most " + std::to_string(kMaxSide) +
                  " a side and " + std::to_string(kMaxPixels) + " in all)";
        return false;
    }
    return true;
}

// Little-endian reads, as BMP stores its numbers. Neither function checks the length; the caller
// must have made sure that the bytes are there.
uint16_t U16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// A colour channel of a bit-field pixel scaled to 0..255 (0 for an empty mask).
uint8_t Channel(uint32_t pixel, uint32_t mask) {
    if (mask == 0) {
        return 0;
    }
    int shift = 0;
    // The loop finds the lowest set bit and ends because the mask is not zero. For the mask 0x7C00
    // the shift is 10 and the maximum 31, so a channel value of 16 becomes 16 * 255 / 31 = 131.
    while (((mask >> shift) & 1) == 0) {
        ++shift;
    }
    const uint32_t max = mask >> shift;
    return static_cast<uint8_t>(((pixel & mask) >> shift) * 255u / max);
}

// The colour over white by its alpha (255 opaque).
uint8_t OverWhite(uint8_t colour, uint8_t alpha) {
    // The 127 rounds the division to the nearest value. Black at alpha 128 gives (0 + 255 * 127 +
    // 127) / 255 = 127; alpha 0 gives white and alpha 255 the colour itself.
    return static_cast<uint8_t>((colour * alpha + 255 * (255 - alpha) + 127) / 255);
}

// Run-length coded indices (8 bits, or 4 bits a pixel when four): pairs (count, index) and escapes 0 0 (end of
// line), 0 1 (end of picture), 0 2 dx dy (move), 0 n (n literal indices, padded to 16 bits). Pixels no run
// reaches keep colour 0.
bool DecodeRle(const std::vector<uint8_t>& b, size_t at, uint32_t width, uint32_t height, bool topDown, bool four,
               const std::vector<uint8_t>& palette, Picture* out, std::string* reason) {
    if (topDown) {
        *reason = "a run-length BMP must be stored bottom-up";
        return false;
    }
    // Indices are gathered first and turned into colours at the end, so that pixels skipped by a
    // move or an early end also get a colour, that of index 0.
    std::vector<uint8_t> indices(static_cast<size_t>(width) * height, 0);
    uint32_t x = 0, y = 0; // y counts rows from the bottom
    auto put = [&](unsigned index) {
        // A run that passes the right edge is dropped, not wrapped into the next row: x keeps
        // counting, and only an end of line or a move changes the row.
        if (x < width && y < height) {
            indices[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(index);
        }
        ++x;
    };
    bool ended = false;
    while (!ended) {
        if (at + 2 > b.size()) {
            *reason = "the BMP's run-length pixels are cut short";
            return false;
        }
        const uint8_t count = b[at], value = b[at + 1];
        at += 2;
        if (count > 0) {
            for (unsigned i = 0; i < count; ++i) {
                // In 4-bit runs the two halves of the byte alternate, high half first: count 5
                // with value 0x12 gives the indices 1, 2, 1, 2, 1.
                put(four ? (i % 2 == 0 ? value >> 4 : value & 0x0F) : value);
            }
        } else if (value == 0) {
            x = 0, ++y;
        } else if (value == 1) {
            ended = true;
        } else if (value == 2) {
            if (at + 2 > b.size()) {
                *reason = "the BMP's run-length pixels are cut short";
                return false;
            }
            x += b[at], y += b[at + 1];
            at += 2;
        } else {
            // Two 4-bit indices share a byte, with an odd count rounded up: 5 indices take 3
            // bytes, and one byte of padding then brings the data back to a 16-bit boundary.
            const size_t bytes = four ? (value + 1u) / 2 : value;
            if (at + bytes > b.size()) {
                *reason = "the BMP's run-length pixels are cut short";
                return false;
            }
            for (unsigned i = 0; i < value; ++i) {
                put(four ? (i % 2 == 0 ? b[at + i / 2] >> 4 : b[at + i / 2] & 0x0F) : b[at + i]);
            }
            at += bytes + (bytes % 2);
        }
        // Once the rows are full the rest of the data is ignored, so a picture without an
        // end-of-picture mark is accepted if its last line is ended.
        ended = ended || y >= height;
    }
    out->Allocate(width, height);
    for (uint32_t row = 0; row < height; ++row) {
        uint8_t* target = out->Row(row);
        for (uint32_t column = 0; column < width; ++column) {
            const unsigned index = indices[static_cast<size_t>(row) * width + column];
            // The colour table may be shorter than the bit depth allows, so each index is checked
            // before its three bytes are copied.
            if (index * 3 + 2 >= palette.size()) {
                *reason = "a BMP pixel names colour " + std::to_string(index) + " beyond its colour table";
                return false;
            }
            std::memcpy(target + column * 3, palette.data() + index * 3, 3);
        }
    }
    return true;
}

// What a BMP's headers say of its pixels.
struct BmpLayout {
    uint32_t bitsOffset = 0;
    uint32_t headerSize = 0;
    int64_t width = 0;
    int64_t height = 0; // positive; topDown tells the order of the rows
    bool topDown = false;
    uint16_t planes = 0;
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t coloursUsed = 0;
    // Bytes a colour takes in the file: 4 after an info header, 3 after the 12-byte core header.
    size_t paletteEntry = 4;
    // Bit fields of 16- and 32-bit pixels; alpha 0 when the picture names none.
    uint32_t red = 0x7C00, green = 0x03E0, blue = 0x001F, alpha = 0;
};

// The file header and the core (12-byte) or info (40 bytes and more) header.
bool ReadBmpHeader(const std::vector<uint8_t>& b, BmpLayout* bmp, std::string* reason) {
    // 26 bytes are the 14-byte file header and the smallest header after it, enough for the fields
    // read before the header size is known.
    if (b.size() < 26) {
        *reason = "the BMP file is cut short (" + std::to_string(b.size()) + " bytes)";
        return false;
    }
    bmp->bitsOffset = U32(b, 10);
    bmp->headerSize = U32(b, 14);
    if (bmp->headerSize != 12 && bmp->headerSize < 40) {
        *reason = "the BMP header size " + std::to_string(bmp->headerSize) + " is not one of a BMP file";
        return false;
    }
    // This check covers the reads below: with a header of 40 bytes or more the file has at least
    // 54, and the last field read ends at byte 50. The sum is made in size_t so that a huge header
    // size cannot wrap round.
    if (b.size() < 14 + static_cast<size_t>(bmp->headerSize)) {
        *reason = "the BMP header is cut short";
        return false;
    }
    if (bmp->headerSize == 12) {
        bmp->width = U16(b, 18);
        bmp->height = static_cast<int16_t>(U16(b, 20));
        bmp->planes = U16(b, 22);
        bmp->bitCount = U16(b, 24);
        bmp->paletteEntry = 3;
    } else {
        bmp->width = static_cast<int32_t>(U32(b, 18));
        bmp->height = static_cast<int32_t>(U32(b, 22));
        bmp->planes = U16(b, 26);
        bmp->bitCount = U16(b, 28);
        bmp->compression = U32(b, 30);
        bmp->coloursUsed = U32(b, 46);
    }
    // A negative height means that the rows are stored from the top. The sign moves into topDown;
    // the 64-bit field can hold the negation of even the smallest 32-bit value.
    bmp->topDown = bmp->height < 0;
    if (bmp->topDown) {
        bmp->height = -bmp->height;
    }
    if (bmp->planes != 1) {
        *reason = "the BMP has " + std::to_string(bmp->planes) + " planes (1 is taken)";
        return false;
    }
    const uint16_t bits = bmp->bitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        *reason = "the BMP has " + std::to_string(bits) + " bits a pixel (1, 4, 8, 16, 24 or 32 are taken)";
        return false;
    }
    return true;
}

// The compression taken and the bit fields: after a 40-byte header, or inside a longer one; the alpha mask
// from a 56-byte header on.
bool ReadBmpCompression(const std::vector<uint8_t>& b, BmpLayout* bmp, std::string* reason) {
    // These are the masks of plain 32-bit pixels. 16-bit pixels keep the 5-5-5 defaults of
    // BmpLayout, and masks given in the file replace either below.
    if (bmp->bitCount == 32) {
        bmp->red = 0x00FF0000, bmp->green = 0x0000FF00, bmp->blue = 0x000000FF;
    }
    const uint32_t compression = bmp->compression;
    if (compression == 3 || compression == 6) {
        if (bmp->bitCount != 16 && bmp->bitCount != 32) {
            *reason = "the BMP's bit fields are given for " + std::to_string(bmp->bitCount) + " bits a pixel";
            return false;
        }
        // The masks begin at byte 54 in both layouts: right behind a 40-byte header, or as the
        // first fields a longer header adds to it.
        const size_t masks = 14 + 40;
        if (b.size() < masks + 12) {
            *reason = "the BMP's colour masks are cut short";
            return false;
        }
        bmp->red = U32(b, masks), bmp->green = U32(b, masks + 4), bmp->blue = U32(b, masks + 8);
        if ((bmp->headerSize >= 56 || compression == 6) && b.size() >= masks + 16) {
            bmp->alpha = U32(b, masks + 12);
        }
    } else if (compression == 1 || compression == 2) {
        // Compression 1 belongs to 8-bit and 2 to 4-bit pixels; DecodeBmp later chooses the 4-bit
        // form by the compression alone, so a mismatch has to be refused here.
        if (bmp->bitCount != (compression == 1 ? 8 : 4)) {
            *reason = "the BMP's run-length compression " + std::to_string(compression) + " is given for " +
                      std::to_string(bmp->bitCount) + " bits a pixel";
            return false;
        }
    } else if (compression != 0) {
        *reason = "the BMP is compressed (compression " + std::to_string(compression) +
                  "); uncompressed, run-length or bit-field BMPs are taken";
        return false;
    } else if (bmp->bitCount == 32 && bmp->headerSize >= 56) {
        bmp->alpha = U32(b, 14 + 52); // a V3 header or longer names an alpha mask even without bit fields
    }
    return true;
}

// The colour table of a picture of 8 bits a pixel or fewer (blue, green, red per entry); empty for the others.
bool ReadBmpPalette(const std::vector<uint8_t>& b, const BmpLayout& bmp, std::vector<uint8_t>* palette,
                    std::string* reason) {
    if (bmp.bitCount > 8) {
        return true;
    }
    const size_t all = 1u << bmp.bitCount;
    // A colour count of 0 means a full table, and a count beyond what the bits can address is cut
    // to that: at 4 bits, 0 and 300 both give 16 entries, and 10 gives 10.
    const size_t entries = bmp.coloursUsed != 0 && bmp.coloursUsed < all ? bmp.coloursUsed : all;
    const size_t at = 14 + bmp.headerSize + ((bmp.compression == 3 && bmp.headerSize == 40) ? 12 : 0);
    if (b.size() < at + entries * bmp.paletteEntry) {
        *reason = "the BMP's colour table is cut short";
        return false;
    }
    for (size_t i = 0; i < entries; ++i) {
        // The fourth byte of an info header's entry is left out, so the table always has three
        // bytes a colour and an index is found at index * 3.
        palette->insert(palette->end(), b.begin() + at + i * bmp.paletteEntry,
                        b.begin() + at + i * bmp.paletteEntry + 3);
    }
    return true;
}

// Whether any pixel is less than opaque: a 32-bit picture whose alpha is zero everywhere is taken as opaque
// (writers that keep no alpha leave the byte zero).
bool AnyBmpAlpha(const std::vector<uint8_t>& b, const BmpLayout& bmp, size_t stride) {
    // A zero mask means that the picture names no alpha. Otherwise the first pixel with a non-zero
    // alpha value settles it, and the whole picture is then blended by its alpha. The reads are
    // unchecked, so the caller must have compared the size of the pixel data first.
    if (bmp.alpha == 0) {
        return false;
    }
    for (int64_t y = 0; y < bmp.height; ++y) {
        const size_t row = bmp.bitsOffset + static_cast<size_t>(y) * stride;
        for (int64_t x = 0; x < bmp.width; ++x) {
            const uint32_t pixel = bmp.bitCount == 32 ? U32(b, row + x * 4) : U16(b, row + x * 2);
            if ((pixel & bmp.alpha) != 0) {
                return true;
            }
        }
    }
    return false;
}

// One pixel of a bit-field picture (16 or 32 bits), laid on white by its alpha when the picture has any.
void BitFieldPixel(const uint8_t* at, const BmpLayout& bmp, bool anyAlpha, uint8_t bgr[3]) {
    const uint32_t pixel = bmp.bitCount == 32 ? static_cast<uint32_t>(at[0]) | at[1] << 8 | at[2] << 16 |
                                                    static_cast<uint32_t>(at[3]) << 24
                                              : static_cast<uint32_t>(at[0] | at[1] << 8);
    // The channels are written blue first, the order of the rows in Picture. Blending follows on
    // the scaled values, so masks of any width meet on the same 0 to 255 range.
    bgr[0] = Channel(pixel, bmp.blue), bgr[1] = Channel(pixel, bmp.green), bgr[2] = Channel(pixel, bmp.red);
    if (anyAlpha) {
        const uint8_t a = Channel(pixel, bmp.alpha);
        for (int c = 0; c < 3; ++c) {
            bgr[c] = OverWhite(bgr[c], a);
        }
    }
}

// The uncompressed or bit-field pixels, row by row.
bool DecodeBmpRows(const std::vector<uint8_t>& b, const BmpLayout& bmp, const std::vector<uint8_t>& palette,
                   Picture* out, std::string* reason) {
    // Rows in the file are padded to 32 bits: 10 pixels at 24 bits are 240 bits, which round up to
    // 8 words or 32 bytes.
    const size_t stride = ((static_cast<size_t>(bmp.width) * bmp.bitCount + 31) / 32) * 4;
    // The offset is tested first because the subtraction would wrap round if it lay beyond the
    // end. This one check covers the row reads below and those of AnyBmpAlpha.
    if (bmp.bitsOffset > b.size() || b.size() - bmp.bitsOffset < stride * static_cast<size_t>(bmp.height)) {
        *reason = "the BMP's pixels are cut short (" +
                  std::to_string(b.size() < bmp.bitsOffset ? 0 : b.size() - bmp.bitsOffset) + " bytes for " +
                  Size(bmp.width, bmp.height) + " at " + std::to_string(bmp.bitCount) + " bits)";
        return false;
    }
    out->Allocate(static_cast<uint32_t>(bmp.width), static_cast<uint32_t>(bmp.height));
    const bool anyAlpha = AnyBmpAlpha(b, bmp, stride);
    const uint16_t bits = bmp.bitCount;
    for (int64_t y = 0; y < bmp.height; ++y) {
        const uint8_t* row = b.data() + bmp.bitsOffset + y * stride;
        // The target is bottom-up, so the first row of a top-down file goes to the last place:
        // with 100 rows, row 0 lands in 99.
        uint8_t* target = out->Row(static_cast<uint32_t>(bmp.topDown ? bmp.height - 1 - y : y));
        for (int64_t x = 0; x < bmp.width; ++x) {
            uint8_t bgr[3];
            if (bits <= 8) {
                const size_t bit = static_cast<size_t>(x) * bits;
                // Pixels are packed from the high bits down. At 4 bits, pixel 3 starts at bit 12,
                // which is byte 1 with a shift of 8 - 4 - 4 = 0, so its low half is taken.
                const unsigned index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                if (index * 3 + 2 >= palette.size()) {
                    *reason = "a BMP pixel names colour " + std::to_string(index) + " beyond its colour table";
                    return false;
                }
                std::memcpy(bgr, palette.data() + index * 3, 3);
            } else if (bits == 24) {
                std::memcpy(bgr, row + x * 3, 3);
            } else {
                BitFieldPixel(row + x * (bits / 8), bmp, anyAlpha, bgr);
            }
            std::memcpy(target + x * 3, bgr, 3);
        }
    }
    return true;
}

bool DecodeBmp(const std::vector<uint8_t>& b, Picture* out, std::string* reason) {
    BmpLayout bmp;
    // The order matters: the header fills the layout that the compression check reads, and the
    // size is accepted before the palette is read or any pixel memory is reserved.
    if (!ReadBmpHeader(b, &bmp, reason) || !ReadBmpCompression(b, &bmp, reason) ||
        !SizeAccepted(static_cast<uint64_t>(bmp.width), static_cast<uint64_t>(bmp.height), reason)) {
        return false;
    }
    std::vector<uint8_t> palette;
    if (!ReadBmpPalette(b, bmp, &palette, reason)) {
        return false;
    }
    if (bmp.compression == 1 || bmp.compression == 2) {
        return DecodeRle(b, bmp.bitsOffset, static_cast<uint32_t>(bmp.width), static_cast<uint32_t>(bmp.height),
                         bmp.topDown, bmp.compression == 2, palette, out, reason);
    }
    return DecodeBmpRows(b, bmp, palette, out, reason);
}

bool DecodePng(const std::vector<uint8_t>& b, Picture* out, std::string* reason) {
    png_image image;
    // libpng's simplified interface wants the structure zeroed, with the version set, before the
    // first call.
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, b.data(), b.size())) {
        *reason = std::string("the PNG cannot be read: ") + image.message;
        return false;
    }
    // Only the header has been read here, so a picture that is too large is refused before its
    // pixel buffer is allocated. The image holds libpng's read state by now and must be freed on
    // this way out.
    if (!SizeAccepted(image.width, image.height, reason)) {
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_BGR; // transparent parts laid on the background below
    out->Allocate(image.width, image.height);
    png_color white = {255, 255, 255};
    // A negative stride stores the last row first: the bottom-up order of a bitmap.
    const png_int_32 stride = -static_cast<png_int_32>(out->Stride());
    if (!png_image_finish_read(&image, &white, out->rows.data(), stride, nullptr)) {
        *reason = std::string("the PNG cannot be read: ") + image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

// The manager must stay the first member: libjpeg hands back a pointer to it, and JpegFailed casts
// that to the whole structure to reach the jump buffer.
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg requires that error_exit does not return. The text is formatted before the jump, because
// DecodeJpeg destroys the decompressor right after landing.
void JpegFailed(j_common_ptr info) {
    JpegError* error = reinterpret_cast<JpegError*>(info->err);
    (*info->err->format_message)(info, error->message);
    std::longjmp(error->jump, 1);
}

// Replaces the default output of warnings and traces to standard error. Damage that libjpeg only
// warns of therefore does not fail the picture.
void JpegNoMessage(j_common_ptr, int) {}

bool DecodeJpeg(const std::vector<uint8_t>& b, Picture* out, std::string* reason) {
    jpeg_decompress_struct info;
    JpegError error;
    std::memset(&error, 0, sizeof(error));
    // jpeg_std_error fills in all the handlers, so the two replacements have to come after it.
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegFailed;
    error.manager.emit_message = JpegNoMessage;
    // Nothing with a destructor lives between the jump's set and the jump.
    if (setjmp(error.jump) != 0) {
        jpeg_destroy_decompress(&info);
        *reason = std::string("the JPEG cannot be read: ") + error.message;
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, b.data(), static_cast<unsigned long>(b.size()));
    jpeg_read_header(&info, TRUE);
    // Refused before decompression starts, since libjpeg does not convert CMYK data to the BGR
    // output asked for below.
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
        jpeg_destroy_decompress(&info);
        *reason = "the JPEG is in CMYK colours (RGB or grey JPEGs are taken)";
        return false;
    }
    if (!SizeAccepted(info.image_width, info.image_height, reason)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Must be set between reading the header, which puts in a default, and starting the
    // decompression, which fixes the output format. JCS_EXT_BGR is an extension of libjpeg-turbo.
    info.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&info);
    out->Allocate(info.output_width, info.output_height);
    while (info.output_scanline < info.output_height) {
        // Scan lines come from the top and output_scanline counts those already delivered, so the
        // first of 100 lines goes to row 99 of the bottom-up picture.
        JSAMPROW row = out->Row(info.output_height - 1 - info.output_scanline);
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// Low byte first, whatever the byte order of the machine; Put32 builds on it with the low half
// first.
void Put16(std::vector<uint8_t>* out, uint16_t v) {
    out->push_back(static_cast<uint8_t>(v));
    out->push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>* out, uint32_t v) {
    Put16(out, static_cast<uint16_t>(v));
    Put16(out, static_cast<uint16_t>(v >> 16));
}

// Writes a 14-byte file header, a 40-byte info header and the rows as they are, which already have
// the order and padding of a BMP. A 3 x 2 picture has a stride of 12, so 24 bytes of pixels and a
// file of 78. A change to any header field must be made in IsConvertedForm too, or converted
// pictures would no longer be recognized.
std::vector<uint8_t> EncodeBmp24(const Picture& picture) {
    const uint32_t imageSize = static_cast<uint32_t>(picture.rows.size());
    const uint32_t pixelsPerMetre = 11811; // 300 dpi
    std::vector<uint8_t> out;
    out.reserve(54 + imageSize);
    out.push_back('B');
    out.push_back('M');
    Put32(&out, 54 + imageSize);
    Put32(&out, 0);
    Put32(&out, 54);
    Put32(&out, 40);
    Put32(&out, picture.width);
    Put32(&out, picture.height);
    Put16(&out, 1);
    Put16(&out, 24);
    Put32(&out, 0);
    Put32(&out, imageSize);
    Put32(&out, pixelsPerMetre);
    Put32(&out, pixelsPerMetre);
    Put32(&out, 0);
    Put32(&out, 0);
    out.insert(out.end(), picture.rows.begin(), picture.rows.end());
    return out;
}

bool StartsWith(const std::vector<uint8_t>& b, const char* magic, size_t length) {
    return b.size() >= length && std::memcmp(b.data(), magic, length) == 0;
}

// Whether the bytes are already what the conversion makes of them: EncodeBmp24's headers to the byte, within the
// size limits, and zero row padding. Such a picture is taken as it is.
bool IsConvertedForm(const std::vector<uint8_t>& b) {
    if (b.size() < 54 || !StartsWith(b, "BM", 2)) {
        return false;
    }
    const uint32_t width = U32(b, 18);
    const uint32_t height = U32(b, 22);
    std::string reason;
    // Read as signed numbers, both sides must be positive; a negative height would be a top-down
    // file, which EncodeBmp24 does not write.
    if (static_cast<int32_t>(height) <= 0 || static_cast<int32_t>(width) <= 0 ||
        !SizeAccepted(width, height, &reason)) {
        return false;
    }
    // Only the width is set, as Stride needs nothing else; no pixel memory is allocated for the
    // check.
    Picture shape;
    shape.width = width;
    const size_t stride = shape.Stride();
    const uint64_t imageSize = static_cast<uint64_t>(stride) * height;
    // The exact file size is the first test and || stops at the first mismatch, so the padding
    // loop below stays within the data.
    if (b.size() != 54 + imageSize || U32(b, 2) != b.size() || U32(b, 6) != 0 || U32(b, 10) != 54 || U32(b, 14) != 40 ||
        U16(b, 26) != 1 || U16(b, 28) != 24 || U32(b, 30) != 0 || U32(b, 34) != imageSize || U32(b, 38) != 11811 ||
        U32(b, 42) != 11811 || U32(b, 46) != 0 || U32(b, 50) != 0) {
        return false;
    }
    const size_t used = static_cast<size_t>(width) * 3;
    // When the width is a multiple of four, used equals the stride and the loop ends at once, as
    // there is no padding to check.
    for (uint32_t row = 0; row < height && used < stride; ++row) {
        const uint8_t* padding = b.data() + 54 + row * stride + used;
        for (size_t i = 0; i < stride - used; ++i) {
            if (padding[i] != 0) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

bool ConvertPagePicture(const std::vector<uint8_t>& bytes, std::vector<uint8_t>* bitmap, std::string* reason) {
    // Makes the conversion repeatable: its own result comes back byte for byte, without being
    // decoded again.
    if (IsConvertedForm(bytes)) {
        *bitmap = bytes;
        return true;
    }
    Picture picture;
    bool ok = false;
    // The kind is decided by the leading bytes alone, not by a file name. A BMP that is not yet in
    // the converted form goes through the full decoder.
    if (StartsWith(bytes, "\x89PNG\r\n\x1a\n", 8)) {
        ok = DecodePng(bytes, &picture, reason);
    } else if (StartsWith(bytes, "\xFF\xD8\xFF", 3)) {
        ok = DecodeJpeg(bytes, &picture, reason);
    } else if (StartsWith(bytes, "BM", 2)) {
        ok = DecodeBmp(bytes, &picture, reason);
    } else {
        *reason = bytes.empty() ? "the file is empty"
                                : "it is no picture of a kind a page takes (PNG, JPEG or BMP), by its first bytes";
        return false;
    }
    // The bitmap is written only on success, so after a failure the caller's vector is as it was
    // and *reason says why.
    if (ok) {
        *bitmap = EncodeBmp24(picture);
    }
    return ok;
}

} // namespace spooler
} // namespace platform
