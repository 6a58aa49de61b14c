#pragma once
// Reads a 24-bit or 1-bit bitmap (file or raster buffer) into a page store, fitted to the card media: taken as
// it is in card (W x H, orientation 0) or portrait (H x W, orientation 2) shape, else resized by nearest
// neighbour (unless strict page setup refuses another size). With stripping (the page stores) rows are laid
// unpadded (24-bit rows of 3 x width bytes; 1-bit dots as one continuous bit stream); without (the outside
// 1-bit images) the memory holds bitmap rows padded to four bytes in card shape (W x H, orientation 0).
#include "parser/IGDataParser.h"
#include "store/IGDataMemoryManager.h"

namespace kyvgdi {

class CR80BmpParser : public IGDataParser {
public:
    enum State { kGood = 0, kBadData = 2, kNoMemory = 5 };

    CR80BmpParser(IGDataMemoryManager* memory, bool strip) : memory_(memory), strip_(strip) {}

    bool parse(const uint8_t* buffer, size_t size, uint32_t width, uint32_t height, bool colour, IGDataOptions* options,
               MediaDefinition* media) override;
    // Closes the file in every case.
    bool parseStream(FILE* file, IGDataOptions* options, MediaDefinition* media) override;
    bool parseFile(const std::string& path, IGDataOptions* options, MediaDefinition* media) override;
    uint32_t getHeight() const override { return height_; }
    uint32_t getWidth() const override { return width_; }
    uint32_t getOrientation() const override { return orientation_; }
    bool hasFailed() const override { return state_ != kGood; }
    bool hasData() const override { return parsed_; }
    int state() const { return state_; }

private:
    bool copyRows(const uint8_t* data, uint32_t tw, uint32_t th, bool colour, uint32_t orientation,
                  const MediaDefinition& media);

    IGDataMemoryManager* memory_;
    bool strip_;
    int state_ = kGood;
    bool colour_ = true;
    uint32_t orientation_ = 0;
    uint32_t width_ = 1016;
    uint32_t height_ = 648;
    bool parsed_ = false;
};

} // namespace kyvgdi
