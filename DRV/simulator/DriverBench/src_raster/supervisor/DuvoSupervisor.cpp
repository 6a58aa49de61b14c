/*
 * Builds one card from one or two pages and sends it to the job. newFace() decides from the duplex
 * option, the last flag and frontExpected_ whether a page is a front or a back, has the face
 * process it, and calls sendDuvo() once the card is complete. sendDuvo() gathers command lists and
 * face data in outputWriter_ and flushes them once per copy. An object serves one card:
 * DocumentSupervisor replaces it once the card is sent.
 */
#include "supervisor/DuvoSupervisor.h"

#include "infra/Allocator.h"
#include "infra/KyvGdiException.h"
#include "infra/Trace.h"
#include "options/OptionKeys.h"

#include <array>

namespace kyvgdi {
namespace {
// Lower than the face settings' keys, 10004 to 10000, so the block comes after them in the face
// head.
constexpr uint16_t kMagneticBlockKey = 8000;
constexpr size_t kCardMargin = 8192;
} // namespace

DuvoSupervisor::DuvoSupervisor(IGDataOptions* duvoOptions, IGDataOptions* frontFaceOptions,
                               IGDataOptions* backFaceOptions, StdLGRectManager* rectangles,
                               ExternalBufferAggregator* aggregator, MonochromeReaderSet* readers,
                               MagCommandParserManager* magnetic, MediaDefinition* media)
    : duvoOptions_(duvoOptions), rectangles_(rectangles), aggregator_(aggregator), readers_(readers),
      magnetic_(magnetic) {
    // duvoOptions is left out because null is accepted: newFace() then works as simplex, while the
    // buffer below is sized for two faces.
    if (frontFaceOptions == nullptr || backFaceOptions == nullptr || media == nullptr || rectangles == nullptr ||
        aggregator == nullptr || readers == nullptr || magnetic == nullptr) {
        throw NullException("[DuvoSupervisor::DuvoSupervisor] Null Object");
    }
    frontFace_ = std::make_unique<FaceSupervisor>(frontFaceOptions, media);
    backFace_ = std::make_unique<FaceSupervisor>(backFaceOptions, media);
    // A local media, used only to turn resolution and card size into byte counts; the front face's
    // values stand for both faces.
    MediaDefinition cardMedia;
    cardMedia.setResolution(frontFaceOptions->getOption(OptDpiX), frontFaceOptions->getOption(OptDpiY),
                            frontFaceOptions->getOption(OptDuvoWidth), frontFaceOptions->getOption(OptDuvoHeight));
    // One face's panels and the commands around them; the option entries of the card and face lists are
    // counted too, so that large passthrough commands still fit.
    uint64_t capacity = cardMedia.rgbSize + 2 * cardMedia.monoSize + kCardMargin;
    for (int i = kCardHead; i <= kBackTail; ++i) {
        if (aggregator->get(i) != nullptr) {
            capacity += aggregator->get(i)->total();
        }
    }
    if (duvoOptions == nullptr || duvoOptions->getOption(OptDuplex) == kDuplexOn) {
        // Everything doubles, the margin and list totals included: the 8192 bytes of margin become
        // 16384.
        capacity *= 2;
    }
    outputWriter_ = std::make_unique<BufferedOutputWriter>(static_cast<size_t>(capacity));
    trace("[KYVERN UNIDRIVER][Object LifeLine] +DuvoSupervisor (%lx) \tDependancy: IGDataOptions(%lx), "
          "ExternalBufferAggregator(%lx)\r\n",
          this, duvoOptions, aggregator);
}

DuvoSupervisor::~DuvoSupervisor() {
    trace("[KYVERN UNIDRIVER][Object LifeLine] Start destruction : DuvoSupervisor (%lx)\r\n", this);
    frontFace_.reset();
    backFace_.reset();
    trace("[KYVERN UNIDRIVER MEM] outputWriter FREE - \t\tPTR: %lx\r\n", outputWriter_.get());
    outputWriter_.reset();
    trace("[KYVERN UNIDRIVER][Object LifeLine] -DuvoSupervisor (%lx)\r\n", this);
}

void DuvoSupervisor::setCopyCount(int count) {
    // sendDuvo() flushes once per copy, so a count of 0 would send nothing.
    copyCount_ = count < 1 ? 1 : count;
    trace("[KYVERN UNIDRIVER][DuvoSupervisor::setCopyCount] CopyCount: %d\r\n", copyCount_);
}

void DuvoSupervisor::takeMagneticBlock(int headIndex) {
    const size_t size = magnetic_->getMagBufferSize();
    if (size == 0) {
        return;
    }
    auto* block = static_cast<uint8_t*>(Allocator::alloc(size));
    trace("[KYVERN UNIDRIVER][DuvoSupervisor::newFace] getMagBuffer (buffer:%lx sz:%d)\r\n", block, size);
    if (block == nullptr) {
        return; // the face goes on without its block
    }
    if (magnetic_->getMagBuffer(block)) {
        // The block is freed right after, so insert() has to take its own copy of the bytes. A
        // false from getMagBuffer() inserts nothing and the face goes on.
        aggregator_->insert(kMagneticBlockKey, headIndex, block, size, false, false);
    }
    Allocator::desalloc(block);
}

DuvoSupervisor::State DuvoSupervisor::newFace(const WriteFunction& write, void* handle, const uint8_t* bits,
                                              size_t size, uint32_t width, uint32_t height, int depth, bool last) {
    const bool duplex = duvoOptions_ != nullptr && duvoOptions_->getOption(OptDuplex) != 0;
    auto fail = [this](int line) {
        trace("[KYVERN UNIDRIVER][DuvoSupervisor::newFace] WARNING - (prt:%lx) - error graphical processing "
              "(%S::%d)\r\n",
              this, __FILE__, line);
        return kError;
    };
    StdLGRect* frontRegions = rectangles_->get(StdLGRectManager::kFront);
    StdLGRect* backRegions = rectangles_->get(StdLGRectManager::kBack);
    // Taken when the card will have a front only. In a duplex job of three pages, pages 1 and 2
    // make one card and page 3, being last with a front expected, is sent alone instead of waiting
    // for a back.
    if (!duplex || (last && frontExpected_)) {
        trace(!duplex ? "[KYVERN UNIDRIVER][DuvoSupervisor::newFace] (prt:%lx) - SIMPLEX MODE\r\n"
                      : "[KYVERN UNIDRIVER][DuvoSupervisor::newFace] (prt:%lx) - DUPLEX MODE - FRONT FACE\r\n",
              this);
        takeMagneticBlock(kFrontHead);
        if (magnetic_->specialDelimiters) {
            magnetic_->delimParser().reset();
        }
        if (!frontFace_->runGraphicalProcessing(depth, bits, size, width, height, frontRegions,
                                                readers_->get(MonochromeReaderSet::kFrontOverlay),
                                                readers_->get(MonochromeReaderSet::kFrontBlack))) {
            return fail(__LINE__);
        }
        return sendDuvo(handle, write, false) ? kSent : fail(__LINE__);
    }
    if (frontExpected_) {
        trace("[KYVERN UNIDRIVER][DuvoSupervisor::newFace] (prt:%lx) - DUPLEX MODE - FRONT FACE\r\n", this);
        takeMagneticBlock(kFrontHead);
        if (magnetic_->specialDelimiters) {
            magnetic_->delimParser().reset();
        }
        // From here the next page counts as the back. Nothing is written yet: the processed face
        // stays in frontFace_ until the card is completed.
        frontExpected_ = false;
        if (!frontFace_->runGraphicalProcessing(depth, bits, size, width, height, frontRegions,
                                                readers_->get(MonochromeReaderSet::kFrontOverlay),
                                                readers_->get(MonochromeReaderSet::kFrontBlack))) {
            return fail(__LINE__);
        }
        return kInProgress;
    }
    if (bits != nullptr) {
        trace("[KYVERN UNIDRIVER][DuvoSupervisor::newFace] (prt:%lx) - DUPLEX MODE - BACK FACE\r\n", this);
        takeMagneticBlock(kBackHead);
        frontExpected_ = true;
        if (!backFace_->runGraphicalProcessing(depth, bits, size, width, height, backRegions,
                                               readers_->get(MonochromeReaderSet::kBackOverlay),
                                               readers_->get(MonochromeReaderSet::kBackBlack))) {
            return fail(__LINE__);
        }
        return sendDuvo(handle, write, true) ? kSent : fail(__LINE__);
    }
    // No bits while a back is due: the waiting front is sent by itself with the four simplex
    // lists, and backFace_ is left untouched.
    return sendDuvo(handle, write, false) ? kSent : fail(__LINE__);
}

bool DuvoSupervisor::sendDuvo(void* handle, const WriteFunction& write, bool duplex) {
    outputWriter_->setWriteFunction(write);
    // Simplex uses indices 0 to 3, so the card and front lists must hold those and the back lists
    // 4 and 5. The array length of 6 rests on the same numbering.
    const int lists = duplex ? 6 : 4;
    std::array<uint8_t*, 6> flat{};
    auto release = [&flat]() {
        for (auto*& block : flat) {
            Allocator::desalloc(block);
            block = nullptr;
        }
    };
    auto fail = [&](const char* what, int line) {
        trace(what, this, __FILE__, line);
        release();
        return false;
    };
    const char* kAggregate = "[KYVERN UNIDRIVER][DuvoSupervisor::sendDuvo] WARNING - (prt:%lx) - error aggregate "
                             "(%S::%d)\r\n";
    const char* kWrite = "[KYVERN UNIDRIVER][DuvoSupervisor::sendDuvo] WARNING - (prt:%lx) - error write (%S::%d)\r\n";
    const char* kSendFace =
        "[KYVERN UNIDRIVER][DuvoSupervisor::sendDuvo] WARNING - (prt:%lx) - error sendface (%S::%d)\r\n";
    const char* kFlush = "[KYVERN UNIDRIVER][DuvoSupervisor::sendDuvo] WARNING - (prt:%lx) - error flush (%S::%d)\r\n";
    // All lists are flattened before the first byte goes out, so a failure here leaves the job
    // stream as it was.
    for (int i = 0; i < lists; ++i) {
        flat[i] = aggregator_->flatten(i);
        if (flat[i] == nullptr) {
            return fail(kAggregate, __LINE__);
        }
    }
    // Lengths are read live from the aggregator, while the blocks are snapshots: the lists must
    // not change until the last write below.
    auto size = [this](int i) { return aggregator_->get(i)->total(); };
    // The document head goes straight to the write function, not through outputWriter_, so it is
    // sent once however many copies follow. Releasing the list afterwards makes get() null for
    // later cards, which skip this step.
    if (aggregator_->get(kDocHead) != nullptr) {
        uint8_t* head = aggregator_->flatten(kDocHead);
        const size_t headSize = aggregator_->get(kDocHead)->total();
        const bool written = head != nullptr && write && write(handle, head, headSize) == headSize;
        Allocator::desalloc(head);
        if (!written) {
            return fail(kAggregate, __LINE__);
        }
        aggregator_->release(kDocHead);
    }
    trace("[KYVERN UNIDRIVER][DuvoSupervisor::sendDuvo] CopyCount Loop: %d\r\n", copyCount_);
    if (outputWriter_->write(handle, flat[kCardHead], size(kCardHead)) != size(kCardHead)) {
        return fail(kWrite, __LINE__);
    }
    if (!frontFace_->sendFace(flat[kFrontHead], size(kFrontHead), outputWriter_.get(), handle, flat[kFrontTail],
                              size(kFrontTail))) {
        return fail(kSendFace, __LINE__);
    }
    if (duplex && !backFace_->sendFace(flat[kBackHead], size(kBackHead), outputWriter_.get(), handle, flat[kBackTail],
                                       size(kBackTail))) {
        return fail(kSendFace, __LINE__);
    }
    if (outputWriter_->write(handle, flat[kCardTail], size(kCardTail)) != size(kCardTail)) {
        return fail(kWrite, __LINE__);
    }
    // Each flush has to send the same gathered bytes again, so they stay until clear() at the end:
    // a count of 3 sends the card three times.
    for (int copy = 0; copy < copyCount_; ++copy) {
        if (!outputWriter_->flush(handle)) {
            return fail(kFlush, __LINE__);
        }
    }
    // Reached only when all copies went out. It removes the entries meant for this card, such as
    // the magnetic block, so that the next card does not repeat them.
    for (int i = kCardHead; i <= kBackTail; ++i) {
        aggregator_->get(i)->removeOnce();
    }
    release();
    outputWriter_->clear();
    return true;
}

} // namespace kyvgdi
