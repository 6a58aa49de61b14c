#pragma once
// A parser of one card picture into the panel memory of a face.
#include "kyvprn/processor/raw/IGDataOptions.h"
#include "kyvprn/processor/raw/graphic/MediaDefinition.h"

#include <cstdint>
#include <cstdio>

namespace kyvprn {
namespace processor {
namespace raw {
namespace input {

// Kinds of pixel data.
constexpr int32_t kPixelColour = 4;     // 24-bit
constexpr int32_t kPixelEightBit = 5;   // 8-bit with a palette
constexpr int32_t kPixelMonochrome = 6; // 1-bit
// Parser errors.
constexpr int32_t kParseErrorNone = 0;
constexpr int32_t kParseErrorUnopened = 1; // until load turns it into kParseErrorFormat
constexpr int32_t kParseErrorFormat = 2;   // cannot be opened or read, or a format not supported
constexpr int32_t kParseErrorMemory = 5;
// Orientations: the picture lies as the card, or is turned a quarter.
constexpr int32_t kLandscape = 0;
constexpr int32_t kPortrait = 2;

class IGDataParser {
public:
    // size: the bytes at pixels. options may be null.
    virtual bool load(uint8_t* pixels, uint32_t size, int32_t width, int32_t height, int32_t pixelKind,
                      const IGDataOptions* options, const graphic::MediaDefinition& media) = 0;
    // Reads the open file (the parser closes it; null counts as a file that did not open).
    virtual bool parseFile(std::FILE* file, const IGDataOptions* options, const graphic::MediaDefinition& media) = 0;
    virtual bool parseFileName(const char* path, const IGDataOptions* options,
                               const graphic::MediaDefinition& media) = 0;
    virtual int32_t getHeight() const = 0;
    virtual int32_t getWidth() const = 0;
    virtual int32_t getOrientation() const = 0;
    virtual bool hasError() const = 0;
    virtual bool isParsed() const = 0;
    virtual ~IGDataParser() = default;
};

} // namespace input
} // namespace raw
} // namespace processor
} // namespace kyvprn
