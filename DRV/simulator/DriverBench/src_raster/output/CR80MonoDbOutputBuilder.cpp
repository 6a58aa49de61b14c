/*
 * Builds one download command for a 1-bit panel: header, raster bytes, CR. The constructor fixes
 * the lengths and allocates the buffer, build runs the optional processor on the clone, and
 * getCommand assembles the result. Problems with the clone or the media definition show up only as
 * a failed state in build. The media definition is read again in getCommand, so it must outlive
 * the builder and keep its values.
 */
#include "output/CR80MonoDbOutputBuilder.h"

#include "infra/Allocator.h"
#include "infra/KyvGdiException.h"
#include "infra/Trace.h"
#include "options/OptionKeys.h"
#include "output/PanelCommandHeader.h"

#include <cstring>

namespace kyvgdi {

CR80MonoDbOutputBuilder::CR80MonoDbOutputBuilder(IGDataMemoryManager* memory, int type, IGDataOptions* options,
                                                 MediaDefinition* media)
    : options_(options), media_(media), letter_(type == 1 ? 'k' : 'o') {
    if (memory == nullptr || media == nullptr) {
        throw NullException("[CR80MonoDbOutputBuilder::CR80MonoDbOutputBuilder] Null IGDataMemoryManager or Media");
    }
    trace("[KYVERN UNIDRIVER][Object LifeLine] +CR80MonoDbOutputBuilder (%lx)\r\n", this);
    clone_ = memory->clone();
    dataLength_ = media->monoSize;
    headerLength_ = PanelCommandHeader::monoLength(*media);
    // The extra byte is the closing CR.
    commandSize_ = headerLength_ + dataLength_ + 1;
    // Otherwise buffer_ stays null, which makes build fail.
    if (clone_ && media->isValid()) {
        buffer_ = static_cast<uint8_t*>(Allocator::alloc(commandSize_));
    }
    sendBlank_ = options != nullptr && options->getOption(OptSendBlankPanel) == 1;
}

CR80MonoDbOutputBuilder::~CR80MonoDbOutputBuilder() {
    Allocator::desalloc(buffer_);
    trace("[KYVERN UNIDRIVER][Object LifeLine] -CR80MonoDbOutputBuilder (%lx)\r\n", this);
}

void CR80MonoDbOutputBuilder::build(IGDataProcessor* processor) {
    if (state_ != kCreated || buffer_ == nullptr || !clone_) {
        state_ = kFailed;
    } else if (processor != nullptr) {
        state_ = processor->process(nullptr, clone_.get(), media_) ? kBuilt : kFailed;
    } else {
        state_ = kBuilt;
    }
}

const uint8_t* CR80MonoDbOutputBuilder::getCommand() {
    if (state_ != kBuilt) {
        state_ = kFailed;
        return nullptr;
    }
    const std::string header = PanelCommandHeader::format(*media_, letter_, 2);
    const uint8_t* source = clone_->getPointer(0);
    // The buffer was sized from headerLength_, so a header of another length would overrun it or
    // leave a gap before the raster. The store must also hold all dataLength_ bytes about to be
    // copied.
    if (header.size() != headerLength_ || source == nullptr || clone_->getSize() < dataLength_) {
        state_ = kFailed;
        return nullptr;
    }
    std::memcpy(buffer_, header.data(), headerLength_);
    std::memcpy(buffer_ + headerLength_, source, dataLength_);
    buffer_[headerLength_ + dataLength_] = 0x0D;
    // The state stays built, so a repeated call writes the same command again. The buffer remains
    // owned by the builder.
    return buffer_;
}

size_t CR80MonoDbOutputBuilder::getCommandSize() const {
    if (sendBlank_) {
        return commandSize_;
    }
    // The clone is tested on each call, so the answer counts only after build: a processor may
    // blank a panel or put dots on an empty one.
    return !clone_ || clone_->isFilledWith(0, dataLength_, 0) ? 0 : commandSize_;
}

} // namespace kyvgdi
