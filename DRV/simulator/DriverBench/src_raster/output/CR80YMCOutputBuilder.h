#pragma once
// The three colour panel download commands (yellow, magenta, cyan) of a colour panel raster. 7-bit panels
// (128 levels, W x H / 8 x 7 bytes) when OptQualityMode is 4, else 8-bit (256 levels, W x H bytes). A plane
// whose bytes are all 0 is announced with size 0 (skipped) unless OptSendBlankPanel is 1.
#include "infra/MediaDefinition.h"
#include "options/IGDataOptions.h"
#include "output/IGDataOutputBuilder.h"
#include "store/IGDataMemoryManager.h"

#include <memory>

namespace kyvgdi {

class CR80YMCOutputBuilder : public IGDataOutputBuilder {
public:
    // Takes a copy of memory. Throws NullException without memory or media.
    CR80YMCOutputBuilder(IGDataMemoryManager* memory, MediaDefinition* media, IGDataOptions* options);
    ~CR80YMCOutputBuilder() override;

    void build(IGDataProcessor* processor) override;
    const uint8_t* getCommand() override;
    size_t getCommandSize() const override;
    size_t getTotalSize() const override { return sizes_[0] + sizes_[1] + sizes_[2]; }
    bool nextPanel() override;

    size_t headerLength() const { return headerLength_; }
    uint64_t dataLength() const { return dataLength_; }

private:
    IGDataOptions* options_;
    std::unique_ptr<IGDataMemoryManager> clone_;
    MediaDefinition* media_;
    uint64_t dataLength_ = 0;
    size_t headerLength_ = 0;
    int levels_ = 256;
    size_t sizes_[3] = {0, 0, 0};
    int plane_ = 0;
    int state_ = kCreated;
    uint8_t* buffer_ = nullptr;
};

} // namespace kyvgdi
