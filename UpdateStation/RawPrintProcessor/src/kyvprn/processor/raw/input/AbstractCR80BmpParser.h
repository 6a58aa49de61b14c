#pragma once
// The steps of a card-picture parser after the file is read: resizing to the card and copying into the panel.
#include "kyvprn/processor/raw/input/IGDataParser.h"

namespace kyvprn {
namespace processor {
namespace raw {
namespace input {

class AbstractCR80BmpParser : public IGDataParser {
public:
    // The pixels (kind 4 or 6, rows of their stride) resized to dstWidth x dstHeight into a private-heap buffer
    // the caller releases; false when that fails.
    virtual bool resize(const uint8_t* pixels, uint32_t srcWidth, uint32_t srcHeight, int32_t pixelKind,
                        uint8_t** outPixels, uint32_t dstWidth, uint32_t dstHeight) = 0;
    // Copies rows rows of width dots into the panel memory sized for media.
    virtual bool parse(uint32_t width, uint32_t rows, const graphic::MediaDefinition& media, const uint8_t* firstPixels,
                       uint8_t*& pixels) = 0;
};

} // namespace input
} // namespace raw
} // namespace processor
} // namespace kyvprn
