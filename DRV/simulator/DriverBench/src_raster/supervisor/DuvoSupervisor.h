#pragma once
// The card being built: decides whether a page is the front or the back, has it processed, and when the card
// is complete sends it (card head, faces, card tail) through one card buffer, once per copy.
#include "aggregator/ExternalBufferAggregator.h"
#include "infra/BufferedOutputWriter.h"
#include "infra/StdLGRectManager.h"
#include "magnetic/MagCommandParserManager.h"
#include "processor/MonochromeReaders.h"
#include "supervisor/FaceSupervisor.h"

#include <memory>

namespace kyvgdi {

class DuvoSupervisor {
public:
    enum State { kError = 0, kInProgress = 1, kSent = 2 };

    // Throws NullException when a dependency is missing.
    DuvoSupervisor(IGDataOptions* duvoOptions, IGDataOptions* frontFaceOptions, IGDataOptions* backFaceOptions,
                   StdLGRectManager* rectangles, ExternalBufferAggregator* aggregator, MonochromeReaderSet* readers,
                   MagCommandParserManager* magnetic, MediaDefinition* media);
    virtual ~DuvoSupervisor();
    DuvoSupervisor(const DuvoSupervisor&) = delete;
    DuvoSupervisor& operator=(const DuvoSupervisor&) = delete;

    State newFace(const WriteFunction& write, void* handle, const uint8_t* bits, size_t size, uint32_t width,
                  uint32_t height, int depth, bool last);
    bool sendDuvo(void* handle, const WriteFunction& write, bool duplex);
    void setCopyCount(int count);
    int copyCount() const { return copyCount_; }
    size_t cardCapacity() const { return outputWriter_->getCapacity(); }

private:
    void takeMagneticBlock(int headIndex);

    IGDataOptions* duvoOptions_;
    StdLGRectManager* rectangles_;
    ExternalBufferAggregator* aggregator_;
    MonochromeReaderSet* readers_;
    MagCommandParserManager* magnetic_;
    std::unique_ptr<FaceSupervisor> frontFace_;
    std::unique_ptr<FaceSupervisor> backFace_;
    bool frontExpected_ = true;
    int copyCount_ = 1;
    std::unique_ptr<BufferedOutputWriter> outputWriter_;
};

} // namespace kyvgdi
