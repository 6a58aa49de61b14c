#pragma once
// The parser of card-sized Windows bitmap files (uncompressed, 1, 8 or 24 bits a pixel) into a panel: the
// picture is checked against the file, an 8-bit one goes through its palette into 24 bits, a picture that fits
// neither orientation of the card is resized to the nearer one, and the pixels are copied into the memory
// manager, whose buffer is first filled with 255 (white, or every bit set). One picture a parser.
#include "kyvprn/processor/raw/datamanager/IGDataMemoryManager.h"
#include "kyvprn/processor/raw/input/AbstractCR80BmpParser.h"

namespace kyvprn {
namespace processor {
namespace raw {
namespace input {

class CR80BmpParser : public AbstractCR80BmpParser {
public:
    // memoryManager receives the panel (not owned; null: parseFile does nothing and succeeds). rowMode 1 copies
    // row by row without the rows' padding, 0 copies the buffer whole.
    CR80BmpParser(datamanager::IGDataMemoryManager* memoryManager, int32_t rowMode);
    ~CR80BmpParser() override;
    CR80BmpParser(const CR80BmpParser&) = delete;
    CR80BmpParser& operator=(const CR80BmpParser&) = delete;

    bool load(uint8_t* pixels, uint32_t size, int32_t width, int32_t height, int32_t pixelKind,
              const IGDataOptions* options, const graphic::MediaDefinition& media) override;
    bool parseFile(std::FILE* file, const IGDataOptions* options, const graphic::MediaDefinition& media) override;
    bool parseFileName(const char* path, const IGDataOptions* options, const graphic::MediaDefinition& media) override;
    int32_t getHeight() const override { return height_; }
    int32_t getWidth() const override { return width_; }
    int32_t getOrientation() const override { return orientation_; }
    bool hasError() const override { return error_ != kParseErrorNone; }
    bool isParsed() const override { return parsed_; }
    bool resize(const uint8_t* pixels, uint32_t srcWidth, uint32_t srcHeight, int32_t pixelKind, uint8_t** outPixels,
                uint32_t dstWidth, uint32_t dstHeight) override;
    bool parse(uint32_t width, uint32_t rows, const graphic::MediaDefinition& media, const uint8_t* firstPixels,
               uint8_t*& pixels) override;

    int32_t error() const { return error_; }
    int32_t pixelKind() const { return pixelKind_; }

private:
    struct Header;
    int32_t readHeader(Header* header);

    uint32_t reserved_ = 0;
    std::FILE* file_ = nullptr;
    int32_t error_ = kParseErrorNone;
    int32_t pixelKind_ = kPixelColour;
    datamanager::IGDataMemoryManager* memoryManager_;
    int32_t orientation_ = kLandscape;
    int32_t width_ = 1016;
    int32_t height_ = 648;
    bool parsed_ = false;
    int32_t rowMode_;
    uint64_t pixelBytes_ = 0; // bytes of the pixels being parsed, so that no copy reads past them
};

// Builds a parser ("DataParserFactory::build"); null when it cannot be made. The caller deletes it.
IGDataParser* buildDataParser(datamanager::IGDataMemoryManager* memoryManager, int32_t rowMode);

} // namespace input
} // namespace raw
} // namespace processor
} // namespace kyvprn
