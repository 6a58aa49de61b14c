/*
 * Reads an uncompressed 1, 8 or 24-bit bitmap file and leaves its dots in the memory manager as a
 * panel of the card's size. parseFile checks the header, reads the pixels and expands 8-bit data
 * through the palette; load then chooses the orientation and resizes if needed, and parse
 * allocates the panel and copies the rows. pixelKind_ and pixelBytes_ describe the buffer
 * currently in hand and have to be updated before parse runs, since it takes its strides and copy
 * limits from them.
 */
#include "kyvprn/processor/raw/input/CR80BmpParser.h"

#include "kyvprn/processor/raw/Allocator.h"
#include "kyvprn/processor/raw/graphic/Resizer.h"

#include "infra/CardGeometry.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace kyvprn {
namespace processor {
namespace raw {
namespace input {
namespace {
using kyvgdi::geometry::colourStride;
using kyvgdi::geometry::monoStride;

constexpr size_t kHeaderBytes = 54; // the 14-byte file header and the 40-byte information header
constexpr int32_t kStrictPageSetupKey = 61;
constexpr int32_t kStrictPageSetupOff = 22;
// The largest picture read: each side, and the dots of the whole (the platform's own bitmap limits).
constexpr int64_t kMaxSide = 32768;
constexpr int64_t kMaxDots = 64LL * 1024 * 1024;

// File fields are little-endian and may lie at odd offsets, so they are put together byte by byte.
uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

bool knownSignature(const uint8_t* p) {
    static const char* const kSignatures[] = {"BM", "BA", "CI", "CP", "IC", "PT"};
    for (const char* s : kSignatures) {
        if (p[0] == uint8_t(s[0]) && p[1] == uint8_t(s[1])) {
            return true;
        }
    }
    return false;
}

// Bytes of height rows of a picture of the given kind.
uint64_t rasterBytes(int32_t pixelKind, uint64_t width, uint64_t height) {
    return height * (pixelKind == kPixelMonochrome ? monoStride(width) : colourStride(width));
}
} // namespace

// Carries what parseFile needs from readHeader; the values are fit for use only when that returns
// kParseErrorNone.
struct CR80BmpParser::Header {
    uint32_t dataOffset = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t bitsPerPixel = 0;
    uint64_t imageSize = 0;
    std::vector<uint8_t> palette; // 256 entries of blue, green, red, reserved (missing entries are black)
};

// The memory manager is borrowed: the destructor closes an open file but does not delete the
// manager.
CR80BmpParser::CR80BmpParser(datamanager::IGDataMemoryManager* memoryManager, int32_t rowMode)
    : memoryManager_(memoryManager), rowMode_(rowMode) {
    Allocator::trace(u"[RAWPROCESSOR] [CR80BmpParser::CR80BmpParser] [Object LifeLine] [+CR80BmpParser (%lx) "
                     u"\tDependancy: IGDataMemoryManager(%lx)]\r\n",
                     this, memoryManager);
}

CR80BmpParser::~CR80BmpParser() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
    Allocator::trace(u"[RAWPROCESSOR] [CR80BmpParser::~CR80BmpParser] [Object LifeLine] [-CR80BmpParser (%lx)]\r\n",
                     this);
}

// A path that cannot be opened continues as a null file, so both entry points share parseFile's
// handling.
bool CR80BmpParser::parseFileName(const char* path, const IGDataOptions* options,
                                  const graphic::MediaDefinition& media) {
    std::FILE* file = path == nullptr ? nullptr : std::fopen(path, "rb");
    if (file == nullptr) {
        error_ = kParseErrorUnopened;
    }
    return parseFile(file, options, media);
}

// Checks the file from the headers to the extent of the pixels, and on success leaves it
// positioned at the first pixel byte, where parseFile continues reading.
int32_t CR80BmpParser::readHeader(Header* header) {
    if (file_ == nullptr) {
        return error_ != kParseErrorNone ? error_ : kParseErrorUnopened;
    }
    uint8_t h[kHeaderBytes];
    // One read covers both headers, so a file shorter than 54 bytes is refused here.
    if (std::fread(h, 1, kHeaderBytes, file_) != kHeaderBytes) {
        return kParseErrorFormat;
    }
    if (!knownSignature(h)) {
        return kParseErrorFormat;
    }
    header->dataOffset = le32(h + 10);
    const uint32_t infoSize = le32(h + 14);
    header->width = static_cast<int32_t>(le32(h + 18));
    header->height = static_cast<int32_t>(le32(h + 22));
    const uint16_t planes = le16(h + 26);
    header->bitsPerPixel = le16(h + 28);
    const uint32_t compression = le32(h + 30);
    const uint32_t coloursUsed = le32(h + 46);
    const uint16_t bits = header->bitsPerPixel;
    if (planes != 1 || compression != 0 || (bits != 1 && bits != 8 && bits != 24)) {
        return kParseErrorFormat; // 4, 16 and 32 bits, compressed data and other depths are not read
    }
    // Has to be set before the image size is computed, because rasterBytes picks the row stride
    // from it.
    pixelKind_ = bits == 24 ? kPixelColour : (bits == 8 ? kPixelEightBit : kPixelMonochrome);
    // A top-down (negative height), empty or oversized picture is refused before anything is sized from it.
    const int64_t w = header->width;
    const int64_t hgt = header->height;
    // With at most 64 x 1024 x 1024 dots, even the 24-bit size is about 200 million bytes, so the
    // later casts to 32 bits lose nothing.
    if (w <= 0 || hgt <= 0 || w > kMaxSide || hgt > kMaxSide || w * hgt > kMaxDots) {
        return kParseErrorFormat;
    }
    // 8-bit rows have one byte a dot padded to four, so 1013 dots take 1016 bytes. rasterBytes
    // knows only the 1-bit and 24-bit strides.
    header->imageSize = bits == 8 ? uint64_t(hgt) * ((uint64_t(w) + 3) & ~uint64_t(3))
                                  : rasterBytes(pixelKind_, uint64_t(w), uint64_t(hgt));
    // The pixels must lie within the file.
    if (std::fseek(file_, 0, SEEK_END) != 0) {
        return kParseErrorUnopened;
    }
    const long fileSize = std::ftell(file_);
    // The sum is formed in 64 bits, so a huge data offset cannot wrap round and pass the test.
    if (fileSize < 0 || header->dataOffset < kHeaderBytes || infoSize < 40 ||
        uint64_t(header->dataOffset) + header->imageSize > uint64_t(fileSize)) {
        return kParseErrorFormat;
    }
    if (bits == 8) {
        // The palette follows the information header, whose stated size may be more than 40 bytes.
        const uint64_t paletteStart = 14 + uint64_t(infoSize);
        // Counts the whole entries that fit before the pixels. With a data offset of 1078 and a
        // 40-byte information header, that is (1078 - 54) / 4 = 256.
        const uint64_t room = header->dataOffset > paletteStart ? (header->dataOffset - paletteStart) / 4 : 0;
        const uint64_t wanted = coloursUsed == 0 || coloursUsed > 256 ? 256 : coloursUsed;
        const size_t entries = static_cast<size_t>(std::min(room, wanted));
        // The table has its full size whatever the file holds, so a pixel byte of 0 to 255 always
        // indexes inside it.
        header->palette.assign(256 * 4, 0);
        if (entries == 0 || std::fseek(file_, static_cast<long>(paletteStart), SEEK_SET) != 0 ||
            std::fread(header->palette.data(), 4, entries, file_) != entries) {
            return kParseErrorFormat;
        }
    }
    if (std::fseek(file_, static_cast<long>(header->dataOffset), SEEK_SET) != 0) {
        return kParseErrorUnopened;
    }
    return kParseErrorNone;
}

// Takes over the file and closes it whatever the outcome.
bool CR80BmpParser::parseFile(std::FILE* file, const IGDataOptions* options, const graphic::MediaDefinition& media) {
    (void)options; // the file's own options are never applied: load gets none
    file_ = file;
    // Without a manager there is nowhere to put a panel, so the file is closed unread and the call
    // reports success.
    if (memoryManager_ == nullptr) {
        if (file_ != nullptr) {
            std::fclose(file_);
            file_ = nullptr;
        }
        error_ = kParseErrorNone;
        return true;
    }
    Header header;
    error_ = readHeader(&header);
    uint8_t* pixels = nullptr;
    uint64_t size = 0;
    if (error_ == kParseErrorNone) {
        pixels = static_cast<uint8_t*>(Allocator::alloc(header.imageSize));
        size = header.imageSize;
        // A short read discards the buffer, so a partly filled picture never goes further.
        if (pixels != nullptr && std::fread(pixels, 1, size, file_) != size) {
            Allocator::dealloc(pixels);
            pixels = nullptr;
        }
    }
    if (file_ != nullptr) {
        std::fclose(file_);
        // Cleared so that the destructor does not close the file a second time.
        file_ = nullptr;
    }
    if (pixels != nullptr && pixelKind_ == kPixelEightBit) {
        // Through the palette into 24-bit rows.
        const uint64_t w = uint64_t(header.width);
        const uint64_t sourceStride = (w + 3) & ~uint64_t(3);
        const uint64_t colourSize = rasterBytes(kPixelColour, w, uint64_t(header.height));
        auto* colour = static_cast<uint8_t*>(Allocator::alloc(colourSize));
        if (colour != nullptr) {
            for (uint64_t row = 0; row < uint64_t(header.height); ++row) {
                const uint8_t* in = pixels + row * sourceStride;
                uint8_t* out = colour + row * colourStride(w);
                for (uint64_t x = 0; x < w; ++x) {
                    // A palette entry starts with blue, green and red, the byte order of a 24-bit
                    // row, so three bytes are copied and the reserved one is left out.
                    std::memcpy(out + x * 3, &header.palette[size_t(in[x]) * 4], 3);
                }
            }
        }
        // The 8-bit rows are no longer needed even if the colour buffer could not be allocated;
        // pixels is then null and load refuses it.
        Allocator::dealloc(pixels);
        pixels = colour;
        size = colourSize;
        pixelKind_ = kPixelColour;
    }
    const bool loaded =
        load(pixels, static_cast<uint32_t>(size), header.width, header.height, pixelKind_, nullptr, media);
    // load and parse release only a resized copy, so the original buffer is released here on
    // success and failure alike.
    Allocator::dealloc(pixels);
    return loaded;
}

// Accepts rows already in memory, matches them to the card in landscape or portrait and passes
// them to parse. The caller keeps ownership of pixels.
bool CR80BmpParser::load(uint8_t* pixels, uint32_t size, int32_t width, int32_t height, int32_t pixelKind,
                         const IGDataOptions* options, const graphic::MediaDefinition& media) {
    if (pixels == nullptr) {
        error_ = kParseErrorFormat;
        return false;
    }
    pixelKind_ = pixelKind;
    // Only 24-bit and 1-bit rows are copied; the pixels must hold every row of the size they claim.
    if ((pixelKind != kPixelColour && pixelKind != kPixelMonochrome) || width <= 0 || height <= 0 ||
        rasterBytes(pixelKind, uint64_t(width), uint64_t(height)) > size) {
        error_ = kParseErrorFormat;
        return false;
    }
    const int64_t W = media.width;
    const int64_t H = media.height;
    const int64_t w = width;
    const int64_t h = height;
    uint32_t targetWidth = static_cast<uint32_t>(width);
    uint32_t targetHeight = static_cast<uint32_t>(height);
    bool resizeNeeded = false;
    if (w == W && h == H) {
        orientation_ = kLandscape;
    } else if (w == H && h == W) {
        orientation_ = kPortrait;
    } else {
        Allocator::trace(
            u"[RAWPROCESSOR] [MediaDefinition::isCompatibleFormat] [WARNING - return FALSE - Width:%lu Height:%lu]\r\n",
            width, height);
        resizeNeeded = true;
        // Compares squared distances to the two card shapes. For 600 x 1000 on a 1016 x 648 card,
        // portrait gives 48² + 16² = 2,560 and landscape 352² + 416² = 296,960, so portrait wins
        // and the target is 648 x 1016. A tie, such as a square picture, goes to landscape.
        if ((w - H) * (w - H) + (h - W) * (h - W) < (h - H) * (h - H) + (w - W) * (w - W)) {
            orientation_ = kPortrait;
            targetWidth = media.height;
            targetHeight = media.width;
        } else {
            orientation_ = kLandscape;
            targetWidth = media.width;
            targetHeight = media.height;
        }
    }
    uint8_t* current = pixels;
    // Holds for the unresized pixels; a successful resize replaces it with the size of the new
    // buffer.
    pixelBytes_ = size;
    if (resizeNeeded) {
        // Given options can forbid resizing, and then only a picture of exactly the card's size,
        // upright or turned, is accepted. Null options, as parseFile passes, allow it.
        if (options != nullptr && options->getOption(kStrictPageSetupKey) != kStrictPageSetupOff) {
            error_ = kParseErrorFormat;
            return false;
        }
        uint8_t* resized = nullptr;
        current = resize(pixels, static_cast<uint32_t>(width), static_cast<uint32_t>(height), pixelKind, &resized,
                         targetWidth, targetHeight)
                      ? resized
                      : nullptr;
    }
    width_ = media.width;
    height_ = media.height;
    if (targetWidth != 0 && targetHeight != 0 && current != nullptr) {
        // Both pointers are passed so that parse can tell a resized copy from the caller's buffer;
        // it releases the copy on each of its exits.
        return parse(targetWidth, targetHeight, media, pixels, current);
    }
    if (current != pixels) {
        Allocator::dealloc(current);
    }
    error_ = kParseErrorFormat;
    return false;
}

// Maps the pixel kind to the resizer's colour flag and, only on success, records the new byte
// count that parse relies on.
bool CR80BmpParser::resize(const uint8_t* pixels, uint32_t srcWidth, uint32_t srcHeight, int32_t pixelKind,
                           uint8_t** outPixels, uint32_t dstWidth, uint32_t dstHeight) {
    Allocator::trace(u"[RAWPROCESSOR] [CR80BmpParser::resize] [ptr:%lx srcW:%lu srcH:%lu bpp:%d dstW:%lu "
                     u"dstH:%lu]\r\n",
                     pixels, srcWidth, srcHeight, pixelKind == kPixelColour ? 24 : 1, dstWidth, dstHeight);
    uint32_t size = 0;
    if (!graphic::Resizer::resize(graphic::Resizer::kMethodNearest, pixels, srcWidth, srcHeight,
                                  pixelKind == kPixelColour, outPixels, dstWidth, dstHeight, &size)) {
        Allocator::trace(u"[RAWPROCESSOR] [CR80BmpParser::resize] [WARNING]\r\n");
        return false;
    }
    pixelBytes_ = size;
    return true;
}

bool CR80BmpParser::parse(uint32_t width, uint32_t rows, const graphic::MediaDefinition& media,
                          const uint8_t* firstPixels, uint8_t*& pixels) {
    // A buffer equal to firstPixels belongs to the caller and is left alone. A resized copy is
    // released, and the pointer is cleared so that it cannot be used again.
    auto releaseCopy = [&] {
        if (pixels != firstPixels) {
            Allocator::dealloc(pixels);
            pixels = nullptr;
        }
    };
    const bool colour = pixelKind_ == kPixelColour;
    uint64_t size = 0;
    if (colour) {
        size = media.colourSize;
    } else {
        // Row mode 1 packs the dots without row padding, the other modes pad rows to four bytes: a
        // 1016 x 648 card takes 82,296 or 82,944 bytes.
        size =
            rowMode_ == 1 ? uint64_t(media.monoSize) : ((uint64_t(media.width) + 31) / 32) * 4 * uint64_t(media.height);
    }
    // Filling with 255 first gives a defined value to any panel bytes the rows do not cover.
    if (size > UINT32_MAX || !memoryManager_->allocate(static_cast<uint32_t>(size), 255)) {
        releaseCopy();
        error_ = kParseErrorMemory;
        return false;
    }
    // A panel of size 0 has no byte 0, so this can be null and is tested before copying.
    uint8_t* panel = memoryManager_->at(0);
    const uint64_t panelSize = memoryManager_->getSize();
    if (rowMode_ == 1) {
        const uint64_t readStride = colour ? colourStride(width) : monoStride(width);
        // Dropping the padding makes the two strides differ. A mono row of 1016 dots is read every
        // 128 bytes and written every 127; a portrait row of 648 dots is read every 84 and written
        // every 81, and its 1016 rows fill the same 82,296 bytes.
        const uint64_t writeStride = colour ? uint64_t(width) * 3 : width / 8;
        // Neither the pixels nor the panel are read or written past their ends.
        uint64_t copied = rows;
        if (readStride != 0) {
            copied = std::min(copied, pixelBytes_ / readStride);
        }
        // A mono width below 8 gives a write stride of 0, which must not be used as a divisor.
        if (writeStride != 0) {
            copied = std::min(copied, panelSize / writeStride);
        }
        Allocator::trace(u"[RAWPROCESSOR] [CR80BmpParser::parse] [hCR80:%lu hmin:%lu offset:%lu rwidthDest:%lu "
                         u"rwidthSrc:%lu]\r\n",
                         media.width, rows, 0, writeStride, readStride);
        // Taking the smaller stride keeps a row's padding out of the start of the next packed row.
        const uint64_t rowBytes = std::min(readStride, writeStride);
        for (uint64_t row = 0; panel != nullptr && row < copied; ++row) {
            std::memcpy(panel + row * writeStride, pixels + row * readStride, rowBytes);
        }
    } else if (panel != nullptr) {
        // The other row modes keep the source layout, padding included, so the rows go over as one
        // block, cut to the shorter of the two buffers.
        std::memcpy(panel, pixels, std::min(panelSize, pixelBytes_));
    }
    error_ = kParseErrorNone;
    parsed_ = true;
    releaseCopy();
    return true;
}

IGDataParser* buildDataParser(datamanager::IGDataMemoryManager* memoryManager, int32_t rowMode) {
    // A failed allocation gives null instead of an exception. The parser keeps only a pointer to
    // the manager, which therefore has to stay alive while it parses.
    auto* parser = new (std::nothrow) CR80BmpParser(memoryManager, rowMode);
    Allocator::trace(u"[RAWPROCESSOR] [DataParserFactory::build] [MEM] [ALLOC - NEW CR80BmpParser \tPTR: %lx]\r\n",
                     parser);
    return parser;
}

} // namespace input
} // namespace raw
} // namespace processor
} // namespace kyvprn
