/*
 * Builds the download commands of the yellow, magenta and cyan panels from one store that holds
 * the three planes one after another. build processes the clone once and records a size for each
 * plane. The caller then takes getCommandSize and getCommand for the current plane and moves on
 * with nextPanel. All planes share one buffer, so a command must be used before the next
 * getCommand overwrites it.
 */
#include "output/CR80YMCOutputBuilder.h"

#include "infra/Allocator.h"
#include "infra/KyvGdiException.h"
#include "infra/Trace.h"
#include "options/OptionKeys.h"
#include "output/PanelCommandHeader.h"

#include <cstring>

namespace kyvgdi {

CR80YMCOutputBuilder::CR80YMCOutputBuilder(IGDataMemoryManager* memory, MediaDefinition* media, IGDataOptions* options)
    : options_(options), media_(media) {
    if (memory == nullptr || media == nullptr) {
        throw NullException("[CR80YMCOutputBuilder::CR80YMCOutputBuilder] Null IGDataMemoryManager or Media");
    }
    trace("[KYVERN UNIDRIVER][Object LifeLine] +CR80YMCOutputBuilder (%lx)\r\n", this);
    clone_ = memory->clone();
    const bool sevenBit = options != nullptr && options->getOption(OptQualityMode) == kQualityNormal;
    levels_ = sevenBit ? 128 : 256;
    // Eight 7-bit pixels pack into 7 bytes, so 800 pixels need 700 bytes instead of 800.
    dataLength_ = sevenBit ? media->pixelCount / 8 * 7 : media->pixelCount;
    headerLength_ = PanelCommandHeader::colourLength(*media, levels_);
    if (clone_ && media->isValid()) {
        buffer_ = static_cast<uint8_t*>(Allocator::alloc(dataLength_ + headerLength_ + 1));
    }
}

CR80YMCOutputBuilder::~CR80YMCOutputBuilder() {
    Allocator::desalloc(buffer_);
    trace("[KYVERN UNIDRIVER][Object LifeLine] -CR80YMCOutputBuilder (%lx)\r\n", this);
}

void CR80YMCOutputBuilder::build(IGDataProcessor* processor) {
    if (state_ != kCreated || buffer_ == nullptr || !clone_) {
        state_ = kFailed;
    } else if (processor != nullptr) {
        state_ = processor->process(nullptr, clone_.get(), media_) ? kBuilt : kFailed;
    } else {
        state_ = kBuilt;
    }
    // Sizes are taken after the processor has run, as it may change which planes are blank. This
    // part also runs for a failed build, hence the test for a missing clone.
    const bool sendBlank = options_ != nullptr && options_->getOption(OptSendBlankPanel) == 1;
    for (int p = 0; p < 3; ++p) {
        // Planes start pixelCount bytes apart even when packed: with 800 pixels they lie at 0, 800
        // and 1600, and only the first 700 bytes of each count in 7-bit mode.
        const bool blank = !clone_ || clone_->isFilledWith(p * media_->pixelCount, dataLength_, 0);
        sizes_[p] = blank && !sendBlank ? 0 : headerLength_ + dataLength_ + 1;
    }
}

const uint8_t* CR80YMCOutputBuilder::getCommand() {
    // A call at the wrong time fails the builder for good, so nextPanel returns false from then on
    // too.
    if (state_ != kBuilt || plane_ < 0 || plane_ > 2) {
        state_ = kFailed;
        return nullptr;
    }
    static const char kLetters[3] = {'y', 'm', 'c'};
    const std::string header = PanelCommandHeader::format(*media_, kLetters[plane_], levels_);
    if (header.size() != headerLength_) {
        state_ = kFailed;
        return nullptr;
    }
    std::memcpy(buffer_, header.data(), headerLength_);
    const uint64_t offset = plane_ * media_->pixelCount;
    const uint8_t* source = clone_->getPointer(offset);
    // Compares what is left from this plane's start, so the last plane needs only dataLength_
    // bytes, not a full pixelCount.
    if (source == nullptr || clone_->getSize() - offset < dataLength_) {
        state_ = kFailed;
        return nullptr;
    }
    std::memcpy(buffer_ + headerLength_, source, dataLength_);
    buffer_[headerLength_ + dataLength_] = 0x0D;
    return buffer_;
}

size_t CR80YMCOutputBuilder::getCommandSize() const {
    // 0 means nothing to send for this plane; getCommand does not look at it and would still build
    // the blank panel.
    return plane_ >= 0 && plane_ <= 2 ? sizes_[plane_] : 0;
}

bool CR80YMCOutputBuilder::nextPanel() {
    // The plane advances in any state. Leaving plane 2 of a built command finishes the builder,
    // and getCommandSize then gives 0 for plane 3.
    const int before = plane_++;
    if (state_ == kBuilt && before == 2) {
        state_ = kFinished;
    }
    return state_ == kBuilt;
}

} // namespace kyvgdi
