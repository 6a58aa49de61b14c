#pragma once
// A bitmap file of a page store as two chunks: the header (54 bytes for 24 bits, 62 with the black/white
// palette for 1 bit), then the rows bottom first, each padded to four bytes as the format requires (the
// header's sizes count the padding).
#include "infra/MediaDefinition.h"
#include "options/IGDataOptions.h"
#include "output/IGDataOutputBuilder.h"
#include "store/IGDataManager.h"
#include "store/IGDataMemoryManager.h"

#include <memory>

namespace kyvgdi {

class CR80BmpOutputBuilder : public IGDataOutputBuilder {
public:
    // 24 bits for types 3 and 4, 1 bit for type 5. Throws NullException without memory or media. Without an
    // output processor the chunks point into memory (unpadded rows) or a padded copy: memory must outlive the
    // builder's use and stay unchanged meanwhile; with one, the processor works on a copy.
    CR80BmpOutputBuilder(IGDataMemoryManager* memory, IGDataManager* dataManager, int type, IGDataOptions* options,
                         MediaDefinition* media);
    ~CR80BmpOutputBuilder() override;

    void build(IGDataProcessor* processor) override;
    const uint8_t* getCommand() override;
    size_t getCommandSize() const override { return chunkSize_; }
    size_t getTotalSize() const override { return chunkSize_; }
    bool nextPanel() override { return state_ == kBuilt; }

private:
    // The 24-bit rows padded to four bytes (the store keeps them unpadded); false without memory.
    bool padColourRows();

    IGDataOptions* options_;
    IGDataMemoryManager* memory_ = nullptr;
    std::unique_ptr<IGDataMemoryManager> clone_; // the rows written: a view of memory_, a copy, or padded
    IGDataManager* dataManager_;
    MediaDefinition* media_;
    bool colour_;
    int state_ = kCreated;
    uint8_t header_[62] = {};
    size_t chunkSize_ = 0;
    bool headerSent_ = false;
};

} // namespace kyvgdi
