#pragma once
// Turns the driver host's calls (start of document, one call per page, end of document) into the document
// flow of the engine. One document per adapter, one thread. No exception leaves it: a failure inside the
// engine makes the call return false (traced).
#include "adapter/DeviceRecord.h"
#include "aggregator/ExternalBufferAggregator.h"
#include "infra/MediaDefinition.h"
#include "infra/StdLGRectManager.h"
#include "infra/WriteFunction.h"
#include "magnetic/MagCommandParserManager.h"
#include "options/GDataOptions.h"
#include "processor/MonochromeReaders.h"
#include "supervisor/DocumentSupervisor.h"

#include <memory>

namespace kyvgdi {

class UniDriverAdapter {
public:
    UniDriverAdapter();
    virtual ~UniDriverAdapter();
    UniDriverAdapter(const UniDriverAdapter&) = delete;
    UniDriverAdapter& operator=(const UniDriverAdapter&) = delete;

    void setWriteFunction(WriteFunction write) { write_ = std::move(write); }
    // The first call converts the options and builds the media and the document supervisor; every call sets
    // the copy count to 1. True (a document without options or media fails at its first page).
    bool startDoc(DeviceRecord* device);
    // A page: its bits (24-bit rows padded to four bytes, or 1-bit rows), geometry and whether it is the last.
    bool newFace(DeviceRecord* device, const uint8_t* bits, size_t size, uint32_t width, uint32_t height, int depth,
                 bool last);
    bool endDoc(DeviceRecord* device);
    // Copies of every card from now on (the host's device mode).
    void setCopyCount(int count);

    bool externalToInternal(DeviceRecord* device);
    bool BuildMedia();

    GDataOptions& docOptions() { return *docOptions_; }
    GDataOptions& duvoOptions() { return *duvoOptions_; }
    GDataOptions& frontFaceOptions() { return *frontFaceOptions_; }
    GDataOptions& backFaceOptions() { return *backFaceOptions_; }
    ExternalBufferAggregator& aggregator() { return *aggregator_; }
    StdLGRectManager& rectangles() { return rectangles_; }
    MonochromeReaderSet* monochromeReaders() { return monochromeReaders_.get(); }
    MediaDefinition* media() { return media_.get(); }
    DocumentSupervisor* docSupervisor() { return docSupervisor_.get(); }

private:
    void buildOptions();
    void cleanUpOptions();

    WriteFunction write_;
    bool started_ = false;
    std::unique_ptr<GDataOptions> docOptions_;
    std::unique_ptr<GDataOptions> duvoOptions_;
    std::unique_ptr<GDataOptions> frontFaceOptions_;
    std::unique_ptr<GDataOptions> backFaceOptions_;
    std::unique_ptr<MonochromeReaderSet> monochromeReaders_;
    std::unique_ptr<ExternalBufferAggregator> aggregator_;
    StdLGRectManager rectangles_;
    std::unique_ptr<MediaDefinition> media_;
    std::unique_ptr<MagCommandParserManager> pMagCommandParserManager_;
    std::unique_ptr<DocumentSupervisor> docSupervisor_;
};

} // namespace kyvgdi
