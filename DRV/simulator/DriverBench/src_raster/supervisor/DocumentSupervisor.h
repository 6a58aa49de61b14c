#pragma once
// Carries a document from pages to the job stream: writes the structural entries of the stream into the
// aggregators once, keeps the card being built and replaces it after each card, and ends the document.
#include "aggregator/ExternalBufferAggregator.h"
#include "infra/MediaDefinition.h"
#include "infra/StdLGRectManager.h"
#include "infra/WriteFunction.h"
#include "magnetic/MagCommandParserManager.h"
#include "options/IGDataOptions.h"
#include "processor/MonochromeReaders.h"
#include "supervisor/DuvoSupervisor.h"

#include <memory>

namespace kyvgdi {

class DocumentSupervisor {
public:
    // Throws NullException when a dependency is missing.
    DocumentSupervisor(ExternalBufferAggregator* aggregator, MonochromeReaderSet* readers, IGDataOptions* docOptions,
                       IGDataOptions* duvoOptions, IGDataOptions* frontFaceOptions, IGDataOptions* backFaceOptions,
                       StdLGRectManager* sourceRectangles, MediaDefinition* media, MagCommandParserManager* magnetic);
    virtual ~DocumentSupervisor();
    DocumentSupervisor(const DocumentSupervisor&) = delete;
    DocumentSupervisor& operator=(const DocumentSupervisor&) = delete;

    // A page: true when it was processed (and, when it completed a card, the card was sent).
    bool newFace(const WriteFunction& write, void* handle, const uint8_t* bits, size_t size, uint32_t width,
                 uint32_t height, int depth, bool last);
    // Writes the document tail when a card was sent; true when nothing was due or the whole tail was taken.
    bool endDoc(const WriteFunction& write, void* handle);
    void setCopyCount(int count);
    DuvoSupervisor* currentCard() const { return duvoSupervisor_.get(); }

private:
    void insertStructure();
    void newCard();

    ExternalBufferAggregator* aggregator_;
    MonochromeReaderSet* readers_;
    IGDataOptions* docOptions_;
    IGDataOptions* duvoOptions_;
    IGDataOptions* frontFaceOptions_;
    IGDataOptions* backFaceOptions_;
    StdLGRectManager* sourceRectangles_;
    StdLGRectManager rectangles_;
    MediaDefinition* media_;
    MagCommandParserManager* magnetic_;
    std::unique_ptr<DuvoSupervisor> duvoSupervisor_;
    bool duvoSent_ = false;
    int copyCount_ = 1;
};

} // namespace kyvgdi
