/*
 * Brings a bitmap to the card's size and lays its rows out as the page memory needs them.
 * parseFile opens the file and hands it to parseStream, which checks the header, loads the pixels
 * and calls parse; a caller with a raster in hand starts at parse. There the size is matched to
 * the media, resized if needed, and copyRows fills the memory. Results are then read through the
 * getters, with state_ telling why a call failed.
 */
#include "parser/CR80BmpParser.h"

#include "infra/Allocator.h"
#include "infra/Trace.h"
#include "options/OptionKeys.h"
#include "parser/BitmapFileHeader.h"
#include "parser/Resizers.h"

#include <cstring>

namespace kyvgdi {

bool CR80BmpParser::parseFile(const std::string& path, IGDataOptions* options, MediaDefinition* media) {
    FILE* file = std::fopen(path.c_str(), "rbe");
    if (file == nullptr) {
        state_ = kBadData;
        return false;
    }
    // parseStream closes the file on each of its paths, so closing it here as well would be a
    // double close.
    return parseStream(file, options, media);
}

bool CR80BmpParser::parseStream(FILE* file, IGDataOptions*, MediaDefinition* media) {
    // Without a memory there is nothing to fill: the file is closed and the call succeeds, while
    // hasData is left unchanged.
    if (memory_ == nullptr) {
        if (file != nullptr) {
            std::fclose(file);
        }
        state_ = kGood;
        return true;
    }
    BitmapFileHeader header;
    uint8_t* bits = nullptr;
    uint64_t imageSize = 0;
    bool colour = true;
    // The tests run left to right, so the header fields are looked at only after a full read. Any
    // failure leaves bits null, which parse below turns into kBadData.
    if (file != nullptr && header.read(file) && header.hasKnownSignature() &&
        std::fseek(file, static_cast<long>(header.bitsOffset), SEEK_SET) == 0 && header.planes == 1 &&
        header.compression == 0 && (header.bitCount == 24 || header.bitCount == 1)) {
        colour = header.bitCount == 24;
        imageSize = header.computedImageSize();
        // Zero covers non-positive dimensions and rasters above the 1 GiB limit, so a header
        // cannot ask for a larger allocation.
        if (imageSize > 0) {
            bits = static_cast<uint8_t*>(Allocator::alloc(imageSize));
            if (bits != nullptr && std::fread(bits, 1, imageSize, file) != imageSize) {
                Allocator::desalloc(bits);
                bits = nullptr;
            }
        }
    }
    if (file != nullptr) {
        std::fclose(file);
    }
    // Options go in as null, so the strict page setup test in parse does not apply to images read
    // from a file.
    const bool ok = parse(bits, imageSize, bits != nullptr ? uint32_t(header.width) : 0,
                          bits != nullptr ? uint32_t(header.height) : 0, colour, nullptr, media);
    Allocator::desalloc(bits);
    return ok;
}

bool CR80BmpParser::parse(const uint8_t* buffer, size_t size, uint32_t width, uint32_t height, bool colour,
                          IGDataOptions* options, MediaDefinition* media) {
    colour_ = colour;
    const int bits = colour ? 24 : 1;
    // The buffer must hold every padded row: a 1-bit image of 1016 x 648 needs 128 x 648 = 82944
    // bytes. A larger buffer is accepted and the excess is ignored.
    if (buffer == nullptr || media == nullptr || !media->isValid() || width == 0 || height == 0 ||
        BitmapFileHeader::rowStride(width, bits) * height > size) {
        state_ = kBadData;
        return false;
    }
    uint32_t orientation = 0, tw = 0, th = 0;
    const uint8_t* data = buffer;
    uint8_t* resized = nullptr;
    // From here on tw and th are the dimensions of the pixels to copy; when the format does not
    // match they are the size to resize to.
    if (!MediaDefinition::isCompatibleFormat(*media, width, height, &orientation, &tw, &th)) {
        if (options != nullptr && options->getOption(OptStrictPageSetup) != kStrictPageSetupOff) {
            state_ = kBadData;
            return false;
        }
        trace("[KYVERN UNIDRIVER][CR80BmpParser::resize] ptr:%lx srcW:%lu srcH:%lu bpp:%d dstW:%lu dstH:%lu\r\n", this,
              width, height, bits, tw, th);
        const bool done = colour ? resize_nearest_neighbour_color(buffer, width, height, &resized, tw, th)
                                 : resize_nearest_neighbour_mono(buffer, width, height, &resized, tw, th);
        if (!done) {
            trace("[KYVERN UNIDRIVER][CR80BmpParser::resize] WARNING\r\n");
            state_ = kBadData;
            return false;
        }
        data = resized;
    }
    orientation_ = orientation;
    // For portrait data tw x th is H x W, so the two are swapped and the getters report card axes:
    // 648 x 1016 is reported as width 1016, height 648.
    width_ = orientation == 2 ? th : tw;
    height_ = orientation == 2 ? tw : th;
    const bool ok = copyRows(data, tw, th, colour, orientation, *media);
    // copyRows has copied the pixels into memory_ by now, so the temporary raster can go.
    Allocator::desalloc(resized);
    return ok;
}

bool CR80BmpParser::copyRows(const uint8_t* data, uint32_t tw, uint32_t th, bool colour, uint32_t orientation,
                             const MediaDefinition& media) {
    const uint64_t W = media.width;
    const uint64_t H = media.height;
    uint64_t memorySize = 0;
    if (colour) {
        memorySize = 3 * W * H;
    } else if (strip_) {
        memorySize = media.monoStoreSize();
    } else {
        memorySize = ((W + 31) >> 5) * 4 * H;
    }
    if (!memory_->allocate(memorySize, 255)) {
        state_ = kNoMemory;
        return false;
    }
    uint8_t* out = memory_->getPointer(0);
    if (colour) {
        const uint64_t row = uint64_t(tw) * 3;
        // Source rows are padded to four bytes but stored ones are not, hence separate steps for
        // reading and writing.
        const uint64_t stride = (row + 3) & ~uint64_t(3);
        trace("[KYVERN UNIDRIVER][CR80BmpParser::parse] hCR80:%lu hmin:%lu offset:%lu rwidthDest:%lu "
              "rwidthSrc:%lu\r\n",
              width_, th, 0, row, stride);
        for (uint64_t r = 0; r < th; ++r) {
            std::memcpy(out + r * row, data + r * stride, row);
        }
    } else {
        const uint64_t stride = ((uint64_t(tw) + 31) >> 3) & ~uint64_t(3);
        // The leftmost dot is the highest bit of its byte, so column 0 is tested with a shift of
        // 7.
        auto bitAt = [&](uint64_t r, uint64_t c) { return (data[r * stride + (c >> 3)] >> (7 - (c & 7))) & 1; };
        if (strip_) {
            trace("[KYVERN UNIDRIVER][CR80BmpParser::parse] hCR80:%lu hmin:%lu offset:%lu rwidthDest:%lu "
                  "rwidthSrc:%lu\r\n",
                  width_, th, 0, tw / 8, stride);
            // The dot loop below only sets bits, so the memory, allocated with 255, must first be
            // cleared.
            std::memset(out, 0, memorySize);
            // Rows that fill whole bytes can be copied directly: 1016 dots take 127 bytes out of
            // each 128-byte source row.
            if (tw % 8 == 0) {
                for (uint64_t r = 0; r < th; ++r) {
                    std::memcpy(out + r * (tw / 8), data + r * stride, tw / 8);
                }
            } else {
                for (uint64_t r = 0; r < th; ++r) {
                    for (uint64_t c = 0; c < tw; ++c) {
                        if (bitAt(r, c)) {
                            // Rows follow each other without a gap, so with tw = 10 row 1 starts
                            // at bit 10, which is byte 1, mask 0x20.
                            const uint64_t bit = r * tw + c;
                            out[bit >> 3] = static_cast<uint8_t>(out[bit >> 3] | (0x80u >> (bit & 7)));
                        }
                    }
                }
            }
        } else if (orientation == 2) {
            // A portrait image laid into card shape: card dot (x, y) is stored by the portrait store at
            // column H - 1 - y, row W - 1 - x; the card rows are bottom first.
            const uint64_t cardStride = ((W + 31) >> 5) * 4;
            std::memset(out, 0, memorySize);
            for (uint64_t y = 0; y < H; ++y) {
                // Card row 0 goes to the last stored row. With W = 1016 and H = 648, card dot (0,
                // 0) comes from source row 1015, column 647, and lands in stored row 647.
                uint8_t* cardRow = out + (H - 1 - y) * cardStride;
                for (uint64_t x = 0; x < W; ++x) {
                    if (bitAt(W - 1 - x, H - 1 - y)) {
                        cardRow[x >> 3] = static_cast<uint8_t>(cardRow[x >> 3] | (0x80u >> (x & 7)));
                    }
                }
            }
            // The dots have been turned into card shape, so the orientation must be reset or a
            // reader would turn them again.
            orientation_ = 0;
            width_ = static_cast<uint32_t>(W);
            height_ = static_cast<uint32_t>(H);
        } else {
            // Here tw is W and th is H, so source and destination share the same padded stride and
            // one copy covers all rows.
            std::memcpy(out, data, memorySize);
        }
    }
    state_ = kGood;
    parsed_ = true;
    return true;
}

} // namespace kyvgdi
