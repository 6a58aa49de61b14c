// The raster operations give the same stores whether they move whole runs of dots or go dot by dot: each case
// runs once on the supervisors themselves and once through supervisors that serve no runs, and compares bytes.
#include "invariant/FactoryGDInvariantProcessor.h"
#include "options/GDataOptions.h"
#include "options/OptionKeys.h"
#include "output/IGDataOutputBuilder.h"
#include "raster/RasterOperations.h"
#include "store/ColorPixel.h"
#include "supervisor/MonoDeviceSupervisor.h"
#include "store/MonochromePixel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace kyvgdi;

namespace {
// Forwards everything but the runs, so that every dot takes the per-dot path.
class DotByDot : public IGDataSupervisor {
public:
    // Keeps a plain pointer and owns nothing: the wrapped supervisor has to outlive the wrapper.
    explicit DotByDot(IGDataSupervisor* inner) : inner_(inner) {}
    // Options, orientation, media and size come from the wrapped supervisor too, so an operation
    // sees the same set-up on both paths and only the way the dots are moved differs.
    IGDataOptions* getOptions() override { return inner_->getOptions(); }
    std::unique_ptr<IGDataOutputBuilder> getOutputBuilder() override { return inner_->getOutputBuilder(); }
    void setOrientation(uint32_t code, MediaDefinition* media) override { inner_->setOrientation(code, media); }
    uint32_t getOrientation() const override { return inner_->getOrientation(); }
    void setPixel(int x, int y, const IPixel* pixel) override { inner_->setPixel(x, y, pixel); }
    void getPixel(int x, int y, IPixel* pixel) override { inner_->getPixel(x, y, pixel); }
    IPixel* pixelAt(int x, int y) override { return inner_->pixelAt(x, y); }
    uint32_t getWidth() const override { return inner_->getWidth(); }
    uint32_t getHeight() const override { return inner_->getHeight(); }
    MediaDefinition* getMedia() override { return inner_->getMedia(); }
    void setOption(uint32_t key, uint32_t value) override { inner_->setOption(key, value); }
    bool clear(MediaDefinition* media, bool on) override { return inner_->clear(media, on); }
    bool process() override { return inner_->process(); }

private:
    IGDataSupervisor* inner_;
};

// A source and a destination of the given types on a media whose sizes are not multiples of 8; the source
// holds ramps, black dots and white dots.
struct Pair {
    // Builds the same content each time for the same arguments, which is what lets the tests
    // compare two separate pairs byte by byte.
    Pair(int sourceType, int destinationType, uint32_t sourceOrientation) {
        media.setResolution(300, 300, 37, 21);
        source = std::make_unique<MonoDeviceSupervisor>(&media, sourceType, nullptr, nullptr, &options);
        destination = std::make_unique<MonoDeviceSupervisor>(&media, destinationType, nullptr, nullptr, &options);
        // The orientation is set before the clear and the fill, so that both run with it in force.
        source->setOrientation(sourceOrientation, nullptr);
        source->clear(nullptr, false);
        // The destination starts from the opposite clear to the source, so a dot that one path
        // writes and the other leaves alone can show up as a different byte.
        destination->clear(nullptr, true);
        for (int x = 0; x < int(media.width); ++x) {
            for (int y = 0; y < int(media.height); ++y) {
                // The two patterns overlap, for example at (0, 0), and black then wins because it
                // is tested first below.
                const bool black = (x * 3 + y) % 11 == 0;
                const bool white = (x + y * 5) % 13 == 0;
                // The ramps wrap within a byte: at (36, 20) the first component is 272 and is
                // stored as 16. Neighbouring dots therefore differ and a run shifted by one dot is
                // noticed.
                ColorPixel p(black ? 255 : (white ? 0 : uint8_t(x * 7 + y)),
                             black ? 255 : (white ? 0 : uint8_t(y * 12)),
                             black ? 255 : (white ? 0 : uint8_t(x * 9 + y * 4)));
                MonochromePixel m(black || (x + y) % 3 == 0 ? 1 : 0);
                // The source takes the pixel class that fits its store. The cast gives both
                // branches the common type IPixel*.
                source->setPixel(x, y, source->colourPixels() ? static_cast<IPixel*>(&p) : &m);
            }
        }
    }
    // Copies the whole store, including any unused bits at the row ends, so a path that disturbs
    // those fails the comparison as well.
    std::vector<uint8_t> bytes(MonoDeviceSupervisor& s) const {
        const uint8_t* data = s.memory()->getPointer(0);
        return std::vector<uint8_t>(data, data + s.memory()->getSize());
    }
    // Options and media come before the supervisors that are given their addresses, and so are
    // destroyed after them.
    GDataOptions options;
    MediaDefinition media;
    std::unique_ptr<MonoDeviceSupervisor> source;
    std::unique_ptr<MonoDeviceSupervisor> destination;
};

struct Case {
    const char* name;
    // The number handed to FactoryRasterOperation(), which picks the operation; 5 is error
    // diffusion, 6 dithering, 7 the threshold and 8 the clustered dot.
    int code;
    int sourceType;
    int destinationType;
    uint32_t sourceOrientation;
    PixelOperation operation;
    // These two functions map a source dot's coordinates to the destination. A mirrored axis makes
    // the operation fill the destination from the far end.
    CoordinateFunction fx;
    CoordinateFunction fy;
};

// The cases mix store layouts, since a run crosses differently between pages, separate panels and
// 1-bit rows. Some turn the source, so that a row of the destination comes from a column of the
// source. Error diffusion appears with a straight, a turned and a 1-bit source, because there the
// order of the dots affects the result.
const Case kCases[] = {
    {"page to colour panels", 2, MonoDeviceSupervisor::kColorPage, MonoDeviceSupervisor::kColorPanels, 0, copyPixel,
     keepX, mirrorY},
    {"turned page to colour panels", 2, MonoDeviceSupervisor::kColorPage, MonoDeviceSupervisor::kColorPanels, 3,
     copyPixel, mirrorX, keepY},
    {"panels to page", 0, MonoDeviceSupervisor::kColorPanels, MonoDeviceSupervisor::kColorPage, 0, copyPixel, keepX,
     mirrorY},
    {"black panel to 1-bit page", 0, MonoDeviceSupervisor::kBlackPanel, MonoDeviceSupervisor::kMonoPage, 2, copyPixel,
     mirrorX, keepY},
    {"1-bit page or into page", 0, MonoDeviceSupervisor::kMonoPage, MonoDeviceSupervisor::kColorPage, 0, orPixel, keepX,
     keepY},
    {"colour or into black panel", 0, MonoDeviceSupervisor::kColorPage, MonoDeviceSupervisor::kBlackPanel, 1, orPixel,
     mirrorX, mirrorY},
    {"not into black panel", 0, MonoDeviceSupervisor::kColorPage, MonoDeviceSupervisor::kBlackPanel, 0, notPixel,
     mirrorX, keepY},
    {"1-bit page not into page", 0, MonoDeviceSupervisor::kMonoPage, MonoDeviceSupervisor::kColorPage, 0, notPixel,
     keepX, mirrorY},
    {"error diffusion", 5, MonoDeviceSupervisor::kGrayPage, MonoDeviceSupervisor::kBlackPanel, 0, notPixel, mirrorX,
     keepY},
    {"turned error diffusion", 5, MonoDeviceSupervisor::kGrayPage, MonoDeviceSupervisor::kBlackPanel, 2, notPixel,
     keepX, mirrorY},
    {"error diffusion of a 1-bit page", 5, MonoDeviceSupervisor::kMonoPage, MonoDeviceSupervisor::kBlackPanel, 0,
     copyPixel, mirrorX, keepY},
    {"dither", 6, MonoDeviceSupervisor::kGrayPage, MonoDeviceSupervisor::kBlackPanel, 0, notPixel, mirrorX, keepY},
    {"threshold", 7, MonoDeviceSupervisor::kGrayPage, MonoDeviceSupervisor::kBlackPanel, 0, notPixel, mirrorX, keepY},
    {"clustered dot", 8, MonoDeviceSupervisor::kGrayPage, MonoDeviceSupervisor::kBlackPanel, 1, copyPixel, mirrorX,
     keepY},
    {"threshold into colour panels", 7, MonoDeviceSupervisor::kColorPage, MonoDeviceSupervisor::kColorPanels, 0,
     orPixel, keepX, mirrorY},
};
} // namespace

TEST(DriverBenchRunPath, OperationsGiveTheSameStoresAsDotByDot) {
    // The black level decides which colour dots count as black in a 1-bit store. At 253 the
    // components must come up to 759 in sum; at 0 the limit is 0, and the ramp dots count as well.
    for (uint32_t level : {253u, 0u}) {
        IPixel::setBlackLevel(level);
        for (const Case& c : kCases) {
            // Each path gets its own pair, as an operation may write to its source as well as to
            // its destination.
            Pair runs(c.sourceType, c.destinationType, c.sourceOrientation);
            Pair dots(c.sourceType, c.destinationType, c.sourceOrientation);
            // Both ends are wrapped; with only one wrapped, the other would still offer its runs.
            DotByDot dotSource(dots.source.get());
            DotByDot dotDestination(dots.destination.get());
            // The destination is fixed when the operation is made, and the source is passed to
            // apply().
            ASSERT_TRUE(FactoryRasterOperation(c.code, nullptr, runs.destination.get())
                            ->apply(runs.source.get(), c.operation, nullptr, c.fx, c.fy))
                << c.name;
            ASSERT_TRUE(FactoryRasterOperation(c.code, nullptr, &dotDestination)
                            ->apply(&dotSource, c.operation, nullptr, c.fx, c.fy))
                << c.name;
            EXPECT_EQ(runs.bytes(*runs.destination), dots.bytes(*dots.destination)) << c.name << ", level " << level;
            // The sources are compared too, so a path that changes its source in a different way
            // does not go unnoticed.
            EXPECT_EQ(runs.bytes(*runs.source), dots.bytes(*dots.source)) << c.name << ", level " << level;
        }
    }
    // The level is static, so the 0 of the last round would otherwise stay in force for the tests
    // that run after this one.
    IPixel::setBlackLevel(253);
}

TEST(DriverBenchRunPath, InvariantsMeasureRunsAsDots) {
    const Case measured[] = {
        {"colour panels", 1, MonoDeviceSupervisor::kColorPage, MonoDeviceSupervisor::kColorPanels, 0, copyPixel, keepX,
         mirrorY},
        {"black panel", 1, MonoDeviceSupervisor::kColorPage, MonoDeviceSupervisor::kBlackPanel, 0, copyPixel, mirrorX,
         keepY},
    };
    for (const Case& c : measured) {
        Pair pair(c.sourceType, c.destinationType, 0);
        // The options are set before the chains are created, because the factory is given them at
        // that point.
        pair.options.setOption(OptOverlayPanelManagement, 3);
        pair.options.setOption(OptColorPanelManagement, 3);
        pair.options.setOption(OptShortPanelManagement, 3);
        // Panel content the walk measures: the source copied in dot by dot.
        DotByDot source(pair.source.get());
        // This has to come first: the measuring operation below gets a null source and works on
        // what the destination already holds.
        ASSERT_TRUE(StandardRasterOperation(pair.destination.get()).apply(&source, copyPixel, nullptr, c.fx, c.fy));
        FactoryGDInvariantProcessor factory;
        // Two chains from the same options and media, one for each walk, so that neither result
        // contains dots counted by the other.
        auto runChain = factory.create(&pair.options, &pair.media, FactoryGDInvariantProcessor::kColour);
        auto dotChain = factory.create(&pair.options, &pair.media, FactoryGDInvariantProcessor::kColour);
        // Wraps the same destination, not a copy. Both walks measure one panel, and a difference
        // in the text can only come from the way it was walked.
        DotByDot panel(pair.destination.get());
        ASSERT_TRUE(TrivialRasterOperationWithInvariant(pair.destination.get(), runChain.get())
                        .apply(nullptr, copyPixel, nullptr, c.fx, c.fy));
        ASSERT_TRUE(
            TrivialRasterOperationWithInvariant(&panel, dotChain.get()).apply(nullptr, copyPixel, nullptr, c.fx, c.fy));
        const auto text = runChain->getInvariant();
        ASSERT_TRUE(text.has_value()) << c.name;
        // Equal texts alone would prove little if both chains had measured nothing, so the text
        // must also contain this command.
        EXPECT_NE(text->find("Pida;"), std::string::npos) << c.name;
        EXPECT_EQ(text, dotChain->getInvariant()) << c.name;
    }
}
