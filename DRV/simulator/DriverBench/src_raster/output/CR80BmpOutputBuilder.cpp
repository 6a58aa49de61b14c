/*
 * Produces a bitmap file in two chunks from a page store. build prepares the rows once, either
 * through a processor or as a view of the store, and pads colour rows where needed. The first
 * getCommand then returns the header and the second the rows; chunkSize_ describes the chunk
 * returned last, so the size is read after each call. nextPanel stays true until the rows have
 * been handed out, which lets a caller loop over both.
 */
#include "output/CR80BmpOutputBuilder.h"

#include "infra/KyvGdiException.h"
#include "infra/Trace.h"
#include "store/GDMemoryManager.h"

#include <cstring>

namespace kyvgdi {
namespace {
// Writes the low byte first, as the bitmap format asks: 300 (0x012C) becomes 2C 01.
void put16(uint8_t* at, uint32_t v) {
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<uint8_t>(v >> (8 * i));
    }
}
} // namespace

CR80BmpOutputBuilder::CR80BmpOutputBuilder(IGDataMemoryManager* memory, IGDataManager* dataManager, int type,
                                           IGDataOptions* options, MediaDefinition* media)
    : options_(options), dataManager_(dataManager), media_(media), colour_(type == 3 || type == 4) {
    if (memory == nullptr || media == nullptr) {
        throw NullException("[CR80BmpOutputBuilder::CR80BmpOutputBuilder] Null IGDataMemoryManager or Media");
    }
    trace("[KYVERN UNIDRIVER][Object LifeLine] +CR80BmpOutputBuilder (%lx)\r\n", this);
    memory_ = memory;
}

CR80BmpOutputBuilder::~CR80BmpOutputBuilder() {
    trace("[KYVERN UNIDRIVER][Object LifeLine] -CR80BmpOutputBuilder (%lx)\r\n", this);
}

void CR80BmpOutputBuilder::build(IGDataProcessor* processor) {
    // A builder is good for one build; a second call turns even a finished one to failed.
    if (state_ != kCreated || dataManager_ == nullptr) {
        state_ = kFailed;
        return;
    }
    if (processor != nullptr) {
        // The output chain changes the bytes it is given: it works on a copy, the store stays as it is.
        clone_ = memory_->clone();
        if (!clone_ || !processor->process(dataManager_, clone_.get(), media_)) {
            state_ = kFailed;
            return;
        }
    } else {
        // Nothing changes the rows: the chunks are the store's own bytes (read while the builder is used).
        auto view = std::make_unique<GDMemoryManager>();
        if (!view->setBuffer(memory_->getPointer(0), memory_->getSize())) {
            state_ = kFailed;
            return;
        }
        clone_ = std::move(view);
    }
    state_ = colour_ && !padColourRows() ? kFailed : kBuilt;
}

bool CR80BmpOutputBuilder::padColourRows() {
    const uint64_t width = dataManager_->getWidth();
    const uint64_t height = dataManager_->getHeight();
    const uint64_t row = width * 3;
    // Rounds up to a multiple of 4: a width of 5 gives a row of 15 bytes and a stride of (15 + 3)
    // & ~3 = 16.
    const uint64_t stride = (row + 3) & ~uint64_t(3);
    // Rows already on a 4-byte boundary need no copy. A store shorter than its rows is left alone
    // too, because the loop below would read past its end.
    if (stride == row || clone_->getSize() < row * height) {
        return true;
    }
    auto padded = std::make_unique<GDMemoryManager>();
    if (!padded->allocate(stride * height, 0)) {
        return false;
    }
    for (uint64_t y = 0; y < height; ++y) {
        std::memcpy(padded->getPointer(y * stride), clone_->getPointer(y * row), row);
    }
    // Only now may the source go: the loop was still reading from the old clone_.
    clone_ = std::move(padded);
    return true;
}

const uint8_t* CR80BmpOutputBuilder::getCommand() {
    if (state_ != kBuilt) {
        state_ = kFailed;
        chunkSize_ = 0;
        return nullptr;
    }
    if (!headerSent_) {
        // 14 bytes of file header and 40 of info header, plus two 4-byte palette entries for 1
        // bit.
        const uint32_t headerSize = colour_ ? 54 : 62;
        // Taken from clone_ after padding: 5 x 2 colour dots give 2 * 16 = 32 bytes of rows and a
        // file size of 86.
        const auto rasterSize = static_cast<uint32_t>(clone_->getSize());
        std::memset(header_, 0, sizeof(header_));
        header_[0] = 'B';
        header_[1] = 'M';
        put32(header_ + 2, rasterSize + headerSize);
        put32(header_ + 10, headerSize);
        put32(header_ + 14, 40);
        put32(header_ + 18, dataManager_->getWidth());
        put32(header_ + 22, dataManager_->getHeight());
        put16(header_ + 26, 1);
        put16(header_ + 28, colour_ ? 24 : 1);
        put32(header_ + 34, rasterSize);
        put32(header_ + 38, 300);
        put32(header_ + 42, 300);
        if (!colour_) {
            // Entry 0 and the fourth byte of entry 1 keep the zeros of the memset.
            header_[58] = header_[59] = header_[60] = 0xFF; // entry 0 black, entry 1 white
        }
        chunkSize_ = headerSize;
        headerSent_ = true;
        return header_;
    }
    // Ends the sequence: nextPanel now returns false and a further getCommand fails. The returned
    // rows belong to clone_ or to the store it views.
    state_ = kFinished;
    chunkSize_ = clone_->getSize();
    return clone_->getPointer(0);
}

} // namespace kyvgdi
