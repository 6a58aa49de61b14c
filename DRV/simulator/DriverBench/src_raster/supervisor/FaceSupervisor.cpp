/*
 * Renders one card face into three panel stores and writes them out. runGraphicalProcessing comes
 * first: it loads the levels from the options, has designStep draw the page into the colour or the
 * black panel, then adds the black and overlay the options ask for and applies the invariants.
 * sendFace later writes the stores between head and tail. Both halves meet in the options: a
 * failed black or overlay bitmap sets its management option to 0, and sendFace reads that option
 * to decide which sections go out.
 */
#include "supervisor/FaceSupervisor.h"

#include "infra/Allocator.h"
#include "infra/KyvGdiException.h"
#include "infra/Trace.h"
#include "options/OptionKeys.h"
#include "output/IGDataOutputBuilder.h"
#include "raster/RasterOperations.h"
#include "raster/StdLGRectIterator.h"
#include "store/IPixel.h"
#include "platform/WinFormat.h"

namespace kyvgdi {
namespace {
// Bit 0 carries the 180-degree turn: code 2 becomes 3 with rotate, and 3 becomes 2 without it. A
// bit already set in the incoming code is cleared when rotate is false, so the option alone
// decides.
uint32_t withRotation(uint32_t code, bool rotate) {
    return rotate ? (code | 1u) : (code & ~1u);
}
} // namespace

// The null check comes before the panels, because MonoDeviceSupervisor would replace a null media
// or options with its own. The three panels share the caller's two objects, which must outlive
// them, while each owns its store since no memory manager is passed.
FaceSupervisor::FaceSupervisor(IGDataOptions* options, MediaDefinition* media) : options_(options), media_(media) {
    if (options == nullptr || media == nullptr) {
        throw NullException("[DriverSequencer::DriverSequencer] Null Object");
    }
    YMCSupervisor_ =
        std::make_unique<MonoDeviceSupervisor>(media, MonoDeviceSupervisor::kColorPanels, nullptr, nullptr, options);
    KSupervisor_ =
        std::make_unique<MonoDeviceSupervisor>(media, MonoDeviceSupervisor::kBlackPanel, nullptr, nullptr, options);
    OSupervisor_ =
        std::make_unique<MonoDeviceSupervisor>(media, MonoDeviceSupervisor::kOverlayPanel, nullptr, nullptr, options);
    trace("[KYVERN UNIDRIVER][Object LifeLine] +FaceSupervisor (%lx) \tDependancy: IGDataOptions(%lx), "
          "MediaDefinition(%lx)\r\n",
          this, options, media);
}

FaceSupervisor::~FaceSupervisor() {
    trace("[KYVERN UNIDRIVER][Object LifeLine] Start destruction : FaceSupervisor (%lx)\r\n", this);
    invariantColor_.reset();
    invariantMono_.reset();
    YMCSupervisor_.reset();
    KSupervisor_.reset();
    OSupervisor_.reset();
    trace("[KYVERN UNIDRIVER][Object LifeLine] -FaceSupervisor (%lx)\r\n", this);
}

bool FaceSupervisor::runGraphicalProcessing(int depth, const uint8_t* bits, size_t size, uint32_t width,
                                            uint32_t height, StdLGRect* regions, IMonochromeReader* overlayReader,
                                            IMonochromeReader* blackReader) {
    const char* prefix = "[KYVERN UNIDRIVER][FaceSupervisor::runGraphicalProcessing]";
    trace("%S (prt:%lx)\r\n", prefix, this);
    trace("%S   Buffer  : %lx\r\n", prefix, bits);
    trace("%S   Size    : %ld\r\n", prefix, size);
    trace("%S   Width   : %ld\r\n", prefix, width);
    trace("%S   Height  : %ld\r\n", prefix, height);
    trace("%S   Depth   : %d\r\n", prefix, depth);
    trace("%S   Region  : %lx\r\n", prefix, regions);
    trace("%S   Overlay : %lx\r\n", prefix, overlayReader);
    trace("%S   Black   : %lx\r\n", prefix, blackReader);
    options_->setOption(OptSourceKind, depth == 24 ? kPrintColor : kPrintMono);
    // The threshold and the two levels live outside this object, so each page loads its own before
    // a pixel is read; otherwise those of the page processed before would apply, for instance in
    // MonoDeviceSupervisor::readRun.
    setCurrentThreshold(options_->getOption(OptThreshold));
    trace("%S   Threshold : %d\r\n", prefix, currentThreshold());
    IPixel::setBlackLevel(options_->getOption(OptBlackLevel));
    trace("%S   BlackLevel: %d\r\n", prefix, IPixel::blackLevel());
    IPixel::setDarkLevel(options_->getOption(OptDarkLevel));
    trace("%S   DarkLevel: %d\r\n", prefix, IPixel::darkLevel());

    if (!designStep(bits, size, width, height)) {
        return false;
    }
    if (options_->getOption(OptPrintMode) == kPrintColor) {
        // Needs the colour panels filled by designStep, as the extraction reads them. It runs
        // before the colour invariant is applied, which so has no part in the extracted black.
        if (options_->getOption(OptBlackManagement) != 0 && !runMonochromeProcessing(blackReader, regions)) {
            return false;
        }
        if (invariantColor_) {
            TrivialRasterOperationWithInvariant(YMCSupervisor_.get(), invariantColor_.get())
                .apply(nullptr, copyPixel, nullptr, keepX, mirrorY);
        }
    }
    if (invariantMono_) {
        TrivialRasterOperationWithInvariant(KSupervisor_.get(), invariantMono_.get())
            .apply(nullptr, copyPixel, nullptr, mirrorX, keepY);
    }
    if (options_->getOption(OptOverlayManagement) == 0) {
        return true;
    }
    return runOverlayProcessing(overlayReader);
}

// Loads the page into a temporary store, then copies it through a raster operation into the panel
// the print mode picks: the colour panels for colour print, the black panel otherwise. The
// invariant for that panel is created on the way.
bool FaceSupervisor::designStep(const uint8_t* bits, size_t size, uint32_t width, uint32_t height) {
    const bool colourPrint = options_->getOption(OptPrintMode) == kPrintColor;
    const bool colourPage = options_->getOption(OptSourceKind) == kPrintColor;
    // Only a colour page going to mono print picks a halftone. A 24-bit page with error diffusion
    // then gets 5, a 1-bit page gets 2 whatever the option says, and a halftoning value outside
    // the four cases gives 0.
    int code = 2;
    if (colourPage && !colourPrint) {
        switch (options_->getOption(OptHalftoning)) {
        case kHalftoneDithering:
            code = 6;
            break;
        case kHalftoneErrorDiffusion:
            code = 5;
            break;
        case kHalftoneThreshold:
            code = 7;
            break;
        case kHalftoneClustered:
            code = 8;
            break;
        default:
            code = 0;
        }
    }
    const int designType = colourPage
                               ? (colourPrint ? MonoDeviceSupervisor::kColorPage : MonoDeviceSupervisor::kGrayPage)
                               : MonoDeviceSupervisor::kMonoPage;
    MonoDeviceSupervisor design(media_, designType, nullptr, nullptr, options_);
    MonoDeviceSupervisor* target = nullptr;
    PixelOperation operation = copyPixel;
    if (colourPrint) {
        target = YMCSupervisor_.get();
        invariantColor_ =
            factoryGDInvariantProcessor_.create(options_, target->getMedia(), FactoryGDInvariantProcessor::kColour);
    } else {
        target = KSupervisor_.get();
        invariantMono_ =
            factoryGDInvariantProcessor_.create(options_, target->getMedia(), FactoryGDInvariantProcessor::kMono);
        // A colour page reduced to black is inverted, while a 1-bit page is copied with its values
        // as they are.
        operation = colourPage ? notPixel : copyPixel;
    }
    std::unique_ptr<IGRasterOperation> rasterOperation = FactoryRasterOperation(code, nullptr, target);
    if (!design.setRaster(bits, size, width, height, colourPage)) {
        return false;
    }
    // setRaster has just stored the parser's orientation, so the turn can be merged in only now.
    // orientation_ keeps the result for the region transform in runMonochromeProcessing.
    design.setOrientation(withRotation(design.getOrientation(), options_->getOption(OptRotate180) == 1), nullptr);
    orientation_ = design.getOrientation();
    CoordinateFunction fx = keepX;
    CoordinateFunction fy = mirrorY;
    // Codes 2 and 3 differ only in the rotation bit, so this tests the other part of the code.
    // Changing both axis functions amounts to a half turn: with W 1000 and H 600, colour (0, 0)
    // pairs with (0, 599) normally and with (999, 0) when turned. The black panel uses the
    // opposite pair in each case.
    const bool turned = orientation_ == 2 || orientation_ == 3;
    if (colourPrint) {
        fx = turned ? mirrorX : keepX;
        fy = turned ? keepY : mirrorY;
    } else {
        fx = turned ? keepX : mirrorX;
        fy = turned ? mirrorY : keepY;
        KSupervisor_->setOrientation(2, nullptr);
    }
    if (Trace::dumpPages()) {
        design.save(Trace::nextDumpPath(Trace::DumpKind::ResizedPage));
        Trace::commitDump(Trace::DumpKind::ResizedPage);
    }
    if (!target->clear(design.getMedia(), false)) {
        return false;
    }
    const bool applied = rasterOperation->apply(&design, operation, nullptr, fx, fy);
    // The panel's own after-load chain works on the filled store, so it has to follow apply.
    target->process();
    return applied;
}

bool FaceSupervisor::applyOutsideRaster(uint8_t* raster, MonoDeviceSupervisor* target, bool turn) {
    MonoDeviceSupervisor page(media_, MonoDeviceSupervisor::kMonoPage, nullptr, nullptr, options_);
    // Rows of one bit per pixel are padded to 32 bits: a width of 1000 gives 1031 / 32 = 32 words,
    // or 128 bytes a row, and 600 rows make 76800 bytes.
    const size_t size = static_cast<size_t>(((uint64_t(media_->width) + 31) / 32) * 4 * media_->height);
    bool ok = page.setRaster(raster, size, media_->width, media_->height, false);
    // Released whether or not setRaster worked, and before the copy below, so the page must hold
    // bytes of its own and the caller must not touch the raster again.
    Allocator::desalloc(raster);
    if (!ok) {
        return false;
    }
    // The black bitmap follows the rotation option; the overlay bitmap keeps the orientation the
    // parser gave.
    if (turn) {
        page.setOrientation(withRotation(page.getOrientation(), options_->getOption(OptRotate180) == 1), nullptr);
    }
    if (!target->clear(media_, false)) {
        return false;
    }
    return StandardRasterOperation(target).apply(&page, copyPixel, nullptr, mirrorX, keepY);
}

// Fills the black panel in one of two ways: extracted from the colour panels, over the whole page
// or inside the text regions, or drawn from the reader's bitmap. Other management values return
// false, 0 included, so the caller tests for 0 first.
bool FaceSupervisor::runMonochromeProcessing(IMonochromeReader* blackReader, StdLGRect* regions) {
    trace("[KYVERN UNIDRIVER][FaceSupervisor::runMonochromeProcessing] (ptr:%lx)\r\n", this);
    const uint32_t management = options_->getOption(OptBlackManagement);
    if (management == kBlackAllPoints || management == kBlackText) {
        invariantMono_ =
            factoryGDInvariantProcessor_.create(options_, KSupervisor_->getMedia(), FactoryGDInvariantProcessor::kMono);
        std::unique_ptr<IGRasterOperation> extraction = FactoryRasterOperation(3, nullptr, KSupervisor_.get());
        std::unique_ptr<StdLGRect> rectangles;
        std::unique_ptr<StdLGRectIterator> iterator;
        if (management == kBlackText) {
            trace("[KYVERN UNIDRIVER][FaceSupervisor::runMonochromeProcessing] Rect list PTR : %lx)\r\n", regions);
            // A null list turns the option to 0; the extraction still runs, without an iterator,
            // and sendFace then leaves the black section out of a colour print.
            if (regions == nullptr) {
                options_->setOption(OptBlackManagement, 0);
            } else {
                // The face's list stays as the options made it: the walk works on a copy.
                rectangles = regions->clone();
                iterator = std::make_unique<StdLGRectIterator>(rectangles.get());
            }
        }
        if (!KSupervisor_->clear(media_, false)) {
            return false;
        }
        // The regions are turned with the page, so orientation_ must already come from designStep
        // for this same page.
        if (iterator) {
            iterator->transform(orientation_, media_->width, media_->height);
        }
        // The source of the extraction is the colour panel store: card (x, y) there is page (x, H - 1 - y),
        // and the black panel takes page (W - 1 - x, y) at (x, y).
        return extraction->apply(YMCSupervisor_.get(), orPixel, iterator.get(), mirrorX, mirrorY);
    }
    if (management == kBlackBitmap) {
        invariantMono_ =
            factoryGDInvariantProcessor_.create(options_, KSupervisor_->getMedia(), FactoryGDInvariantProcessor::kMono);
        // A missing reader is treated like a failed read: the option goes to 0 and the face fails.
        uint8_t* raster = blackReader != nullptr ? blackReader->read(media_) : nullptr;
        if (raster == nullptr) {
            trace("[KYVERN UNIDRIVER][FaceSupervisor::runMonochromeProcessing] WARNING - Failed (reading external "
                  "data)\r\n");
            options_->setOption(OptBlackManagement, 0);
            return false;
        }
        if (!applyOutsideRaster(raster, KSupervisor_.get(), true)) {
            options_->setOption(OptBlackManagement, 0);
            return false;
        }
        return true;
    }
    return false;
}

// Runs last, and its result becomes that of runGraphicalProcessing. Full overlay needs no bitmap,
// only a clear with true; a bitmap overlay takes the same path as the black bitmap, but without
// the turn.
bool FaceSupervisor::runOverlayProcessing(IMonochromeReader* overlayReader) {
    trace("[KYVERN UNIDRIVER][FaceSupervisor::runOverlayProcessing] (ptr:%lx)\r\n", this);
    const uint32_t management = options_->getOption(OptOverlayManagement);
    if (management == kOverlayFull) {
        return OSupervisor_->clear(media_, true);
    }
    if (management == kOverlayBitmap) {
        uint8_t* raster = overlayReader != nullptr ? overlayReader->read(media_) : nullptr;
        if (raster == nullptr) {
            trace("[KYVERN UNIDRIVER][FaceSupervisor::runOverlayProcessing] WARNING - Failed (reading external "
                  "data)\r\n");
            options_->setOption(OptOverlayManagement, 0);
            return false;
        }
        if (!applyOutsideRaster(raster, OSupervisor_.get(), false)) {
            options_->setOption(OptOverlayManagement, 0);
            return false;
        }
        return true;
    }
    return false;
}

// An absent builder or a total of 0 counts as success and writes nothing, not even the tags; false
// is kept for short writes.
bool FaceSupervisor::sendBinarySection(MonoDeviceSupervisor* supervisor, IOutputWriter* writer, void* handle) {
    std::unique_ptr<IGDataOutputBuilder> builder = supervisor->getOutputBuilder();
    if (!builder) {
        return true;
    }
    const size_t total = builder->getTotalSize();
    if (total == 0) {
        return true;
    }
    // The size goes out ahead of the data, so getTotalSize must equal the sum of the commands
    // written below, without the tags.
    const std::string open = platform::WinFormat("<BINARY Size=%lu>", total);
    if (writer->write(handle, open.data(), open.size()) != open.size()) {
        return false;
    }
    do {
        const uint8_t* command = builder->getCommand();
        const size_t size = builder->getCommandSize();
        if (command != nullptr && size > 0 && writer->write(handle, command, size) != size) {
            return false;
        }
    } while (builder->nextPanel());
    static const char kClose[] = "</BINARY>";
    return writer->write(handle, kClose, sizeof(kClose) - 1) == sizeof(kClose) - 1;
}

// The order written is head, colour invariant and panels, mono invariant and black panel, overlay,
// tail. A false return can leave part of a face with the writer.
bool FaceSupervisor::sendFace(const uint8_t* head, size_t headSize, IOutputWriter* writer, void* handle,
                              const uint8_t* tail, size_t tailSize) {
    trace("[KYVERN UNIDRIVER][FaceSupervisor::sendFace] (prt:%lx)\r\n", this);
    if (head == nullptr || tail == nullptr || writer == nullptr) {
        return false;
    }
    if (writer->write(handle, head, headSize) != headSize) {
        trace("[KYVERN UNIDRIVER][FaceSupervisor::sendFace] ERROR - Face head writing error\r\n");
        return false;
    }
    const uint32_t printMode = options_->getOption(OptPrintMode);
    if (printMode == kPrintColor) {
        if (invariantColor_) {
            // An invariant that cannot be written only leaves a warning and the face goes on,
            // whereas a short write of the head, a panel section or the tail ends it.
            const std::optional<std::string> text = invariantColor_->getInvariant();
            if (text && !text->empty() && writer->write(handle, text->data(), text->size()) != text->size()) {
                trace("[KYVERN UNIDRIVER][FaceSupervisor::sendFace] WARNING - Unable to send graphical color "
                      "invariant\r\n");
            }
        }
        if (!sendBinarySection(YMCSupervisor_.get(), writer, handle)) {
            trace("[KYVERN UNIDRIVER][FaceSupervisor::sendFace] ERROR - YMC Panel processing error\r\n");
            return false;
        }
    }
    // Mono print sends its page through the black panel, so this section is due there even when
    // black management is 0.
    if (options_->getOption(OptBlackManagement) != 0 || printMode == kPrintMono) {
        if (invariantMono_) {
            const std::optional<std::string> text = invariantMono_->getInvariant();
            if (text && !text->empty() && writer->write(handle, text->data(), text->size()) != text->size()) {
                trace("[KYVERN UNIDRIVER][FaceSupervisor::sendFace] WARNING - Unable to send graphical mono "
                      "invariant\r\n");
            }
        }
        if (!sendBinarySection(KSupervisor_.get(), writer, handle)) {
            trace("[KYVERN UNIDRIVER][FaceSupervisor::sendFace] ERROR - Black panel processing error\r\n");
            return false;
        }
    }
    if (options_->getOption(OptOverlayManagement) != 0) {
        if (!sendBinarySection(OSupervisor_.get(), writer, handle)) {
            trace("[KYVERN UNIDRIVER][FaceSupervisor::sendFace] ERROR - Overlay panel processing error\r\n");
            return false;
        }
    }
    if (writer->write(handle, tail, tailSize) != tailSize) {
        trace("[KYVERN UNIDRIVER][FaceSupervisor::sendFace] ERROR - Face tail writing error\r\n");
        return false;
    }
    return true;
}

} // namespace kyvgdi
