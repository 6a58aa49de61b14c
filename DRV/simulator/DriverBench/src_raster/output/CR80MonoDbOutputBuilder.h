#pragma once
// The panel download command of a black ('k') or overlay ('o') panel: 2 levels, (W x H) >> 3 bytes of the
// 1-bit store. A blank panel has size 0 unless OptSendBlankPanel is 1.
#include "infra/MediaDefinition.h"
#include "options/IGDataOptions.h"
#include "output/IGDataOutputBuilder.h"
#include "store/IGDataMemoryManager.h"

#include <memory>

namespace kyvgdi {

class CR80MonoDbOutputBuilder : public IGDataOutputBuilder {
public:
    // Type 1 gives 'k', others 'o'. Throws NullException without memory or media.
    CR80MonoDbOutputBuilder(IGDataMemoryManager* memory, int type, IGDataOptions* options, MediaDefinition* media);
    ~CR80MonoDbOutputBuilder() override;

    void build(IGDataProcessor* processor) override;
    const uint8_t* getCommand() override;
    size_t getCommandSize() const override;
    size_t getTotalSize() const override { return getCommandSize(); }
    bool nextPanel() override { return false; }

private:
    IGDataOptions* options_;
    std::unique_ptr<IGDataMemoryManager> clone_;
    MediaDefinition* media_;
    char letter_;
    size_t headerLength_ = 0;
    uint64_t dataLength_ = 0;
    size_t commandSize_ = 0;
    bool sendBlank_ = false;
    int state_ = kCreated;
    uint8_t* buffer_ = nullptr;
};

} // namespace kyvgdi
