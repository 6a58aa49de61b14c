/*
 * Owns the objects that one document needs and passes the host's calls on to the document
 * supervisor. The constructor creates the option sets and the aggregator; the first startDoc fills
 * them from the device record, derives the media from the front face options and builds the
 * supervisor on raw pointers to all of these. newFace and endDoc need that supervisor and return
 * false without it. started_ is never cleared, so later startDoc calls reuse what the first one
 * built.
 */
#include "adapter/UniDriverAdapter.h"

#include "infra/KyvGdiException.h"
#include "infra/Trace.h"
#include "options/OptionKeys.h"
#include "adapter/OptionsConverter.h"

namespace kyvgdi {
namespace {
constexpr const char* kDefaultReaderNames[4] = {"overlay", "backOverlay", "black", "backBlack"};
}

UniDriverAdapter::UniDriverAdapter() : pMagCommandParserManager_(std::make_unique<MagCommandParserManager>()) {
    trace("[KYVERN UNIDRIVER][Object LifeLine] +UniDriverAdapter (%lx)\r\n", this);
    buildOptions();
}

UniDriverAdapter::~UniDriverAdapter() {
    trace("[KYVERN UNIDRIVER][Object LifeLine] Start destruction : UniDriverAdapter (%lx)\r\n", this);
    // The document supervisor refers to everything else: it goes first.
    docSupervisor_.reset();
    // These resets run in the body, so the objects are gone before the closing trace line; left to
    // the members' own destructors, they would go after it.
    aggregator_.reset();
    docOptions_.reset();
    duvoOptions_.reset();
    frontFaceOptions_.reset();
    backFaceOptions_.reset();
    monochromeReaders_.reset();
    if (pMagCommandParserManager_) {
        pMagCommandParserManager_->cleanUp();
    }
    pMagCommandParserManager_.reset();
    media_.reset();
    trace("[KYVERN UNIDRIVER][Object LifeLine] -UniDriverAdapter (%lx)\r\n", this);
}

// Runs once, from the constructor. Later conversions empty these objects in place instead of
// replacing them, so raw pointers to them stay valid for the adapter's life.
void UniDriverAdapter::buildOptions() {
    docOptions_ = std::make_unique<GDataOptions>();
    duvoOptions_ = std::make_unique<GDataOptions>();
    frontFaceOptions_ = std::make_unique<GDataOptions>();
    backFaceOptions_ = std::make_unique<GDataOptions>();
    aggregator_ = std::make_unique<ExternalBufferAggregator>();
    rectangles_.create(nullptr);
}

void UniDriverAdapter::cleanUpOptions() {
    // This replaces the lists inside the aggregator, not the aggregator itself; list pointers
    // taken from it earlier become invalid.
    aggregator_->reset();
    docOptions_->clear();
    duvoOptions_->clear();
    frontFaceOptions_->clear();
    backFaceOptions_->clear();
}

// Empties the options and lists first, so values of an earlier conversion cannot mix with the new
// ones. The converter lives only for this call and works on borrowed pointers. Its result is
// passed back unchanged, and startDoc treats false as a notice, not as an error.
bool UniDriverAdapter::externalToInternal(DeviceRecord* device) {
    cleanUpOptions();
    OptionsConverter converter(docOptions_.get(), duvoOptions_.get(), frontFaceOptions_.get(), backFaceOptions_.get(),
                               device, nullptr, aggregator_.get(), &rectangles_, pMagCommandParserManager_.get(),
                               monochromeReaders_.get());
    return converter.convert();
}

// Reads the resolution and size from the front face options, so externalToInternal has to run
// before it. The definition is built in a local and moved to media_ only once setResolution
// accepts the values; if it refuses them, media_ becomes null.
bool UniDriverAdapter::BuildMedia() {
    if (!frontFaceOptions_) {
        trace("[KYVERN UNIDRIVER][UniDriverAdapter::BuildMedia] WARNING - NULL frontFaceOptions\r\n");
        return false;
    }
    auto media = std::make_unique<MediaDefinition>();
    if (!media->setResolution(frontFaceOptions_->getOption(OptDpiX), frontFaceOptions_->getOption(OptDpiY),
                              frontFaceOptions_->getOption(OptDuvoWidth),
                              frontFaceOptions_->getOption(OptDuvoHeight))) {
        media_.reset();
        return false;
    }
    media_ = std::move(media);
    trace("[KYVERN UNIDRIVER][UniDriverAdapter::BuildMedia] Success\r\n");
    return true;
}

bool UniDriverAdapter::startDoc(DeviceRecord* device) {
    trace("[KYVERN UNIDRIVER][UniDriverAdapter::startDoc] (prt:%lx, pdevobj:%lx)\r\n",
          device != nullptr ? device->printer : nullptr, device);
    trace("[KYVERN UNIDRIVER][UniDriverAdapter::startDoc] Document: %S\r\n", "DriverBench");
    if (!monochromeReaders_) {
        monochromeReaders_ = std::make_unique<MonochromeReaderSet>();
    }
    // Only empty slots get a default name, so a repeated startDoc keeps the readers already
    // assigned. This has to come before the conversion, which is given the reader set.
    for (int slot = 0; slot < 4; ++slot) {
        if (monochromeReaders_->get(slot) == nullptr) {
            monochromeReaders_->assign(slot, kDefaultReaderNames[slot], device != nullptr ? device->printer : nullptr);
        }
    }
    if (!started_) {
        trace("[KYVERN UNIDRIVER][UniDriverAdapter::startDoc] Processing\r\n");
        if (!externalToInternal(device)) {
            trace("[KYVERN UNIDRIVER][UniDriverAdapter::startDoc] reading option : some options are missing (not an "
                  "error)\r\n");
        }
        // A failure here does not stop the start: the supervisor is then constructed with a null
        // media pointer.
        if (!BuildMedia()) {
            trace("[KYVERN UNIDRIVER][UniDriverAdapter::startDoc] WARNING - Failed to build media\r\n");
        }
        docSupervisor_.reset();
        try {
            docSupervisor_ = std::make_unique<DocumentSupervisor>(
                aggregator_.get(), monochromeReaders_.get(), docOptions_.get(), duvoOptions_.get(),
                frontFaceOptions_.get(), backFaceOptions_.get(), &rectangles_, media_.get(),
                pMagCommandParserManager_.get());
        } catch (const KyvGdiException&) {
            docSupervisor_.reset();
        } catch (const std::bad_alloc&) {
            docSupervisor_.reset();
        }
        // Set even when the supervisor could not be built. A second startDoc then does not try
        // again, and newFace and endDoc report the failure by returning false.
        started_ = true;
    }
    // Outside the started_ block, so a repeated startDoc also puts the count back to 1; a
    // different count has to be set after startDoc.
    setCopyCount(1);
    return true;
}

// Without a supervisor the count is dropped, not remembered for later.
void UniDriverAdapter::setCopyCount(int count) {
    if (docSupervisor_) {
        docSupervisor_->setCopyCount(count);
    }
}

bool UniDriverAdapter::newFace(DeviceRecord* device, const uint8_t* bits, size_t size, uint32_t width, uint32_t height,
                               int depth, bool last) {
    trace("[KYVERN UNIDRIVER][UniDriverAdapter::newFace] (prt:%lx, pdevobj:%lx)\r\n",
          device != nullptr ? device->printer : nullptr, device);
    if (!docSupervisor_) {
        trace("[KYVERN UNIDRIVER][UniDriverAdapter::newFace] WARNING - (prt:%lx) - NULL docSupervisor\r\n",
              device != nullptr ? device->printer : nullptr);
        return false;
    }
    try {
        // write_ is handed over at each call, so a function set between two calls is the one
        // passed from the next call on.
        return docSupervisor_->newFace(write_, device, bits, size, width, height, depth, last);
    } catch (const KyvGdiException&) {
        return false;
    } catch (const std::bad_alloc&) {
        trace("[KYVERN UNIDRIVER][UniDriverAdapter::newFace] ERROR - out of memory\r\n");
        return false;
    }
}

// Leaves the supervisor and started_ as they are; the supervisor is released by the destructor.
bool UniDriverAdapter::endDoc(DeviceRecord* device) {
    trace("[KYVERN UNIDRIVER][UniDriverAdapter::endDoc] (prt:%lx, pdevobj:%lx)\r\n",
          device != nullptr ? device->printer : nullptr, device);
    if (!docSupervisor_) {
        trace("[KYVERN UNIDRIVER][UniDriverAdapter::endDoc] WARNING - NULL docSupervisor\r\n");
        return false;
    }
    try {
        return docSupervisor_->endDoc(write_, device);
    } catch (const KyvGdiException&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

} // namespace kyvgdi
