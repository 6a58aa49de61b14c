// The raw print processor: OptionsConverter::convert of a full feature set (every step's feature given by the
// job, over the Oravin defaults), and the nearest-neighbour resize of a Lunetra card (2048 x 1300 device dots,
// 24-bit and 1-bit) beside a memcpy of the same bytes, both into a fresh block as the resize does and into one
// allocated once (warm: the least a resize can cost). The ratios are printed after the table (medians when the
// run is repeated), e.g.
//   taskset -c 2,3 build/bench/bench_rawprocessor_convert --benchmark_repetitions=5
// The sampling takes the fastest paths the processor has; KYVGDI_SIMD=avx2 (or ssse3, portable) in the
// environment runs those of a processor that has no more, e.g. without AVX-512:
//   KYVGDI_SIMD=avx2 taskset -c 2,3 build/bench/bench_rawprocessor_convert --benchmark_repetitions=5
#include "TempMachineRoot.h"

#include "kyvprn/processor/raw/Allocator.h"
#include "kyvprn/processor/raw/DefaultTables.h"
#include "kyvprn/processor/raw/ModelIds.h"
#include "kyvprn/processor/raw/OptionsConverter.h"
#include "kyvprn/processor/raw/graphic/Resizer.h"

#include "RasterData.h"
#include "RunTable.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {
using namespace kyvprn::processor::raw;

// Answers feature queries from a map. A name that is not in it yields null, so a feature that is
// not given can be told from one given as an empty string. A returned pointer leads into the
// string held by the map and stays valid only while that entry is left alone; the benchmark fills
// the map before its loop and does not touch it afterwards.
class Features : public GpdFeatureSource {
public:
    std::map<std::string, std::string> values;
    // The lookup uses find because operator[] would add an empty entry for an unknown name and so
    // return an empty string instead of null. The second argument has no effect on the answer.
    const char* getFeature(const char* name, uint32_t) override {
        auto found = values.find(name);
        return found == values.end() ? nullptr : found->second.c_str();
    }
    uint32_t getBufferSize() override { return 1024; }
};

// A job that gives every feature a step reads, with values that take each step's longest path.
const std::map<std::string, std::string> kFullJob = {{"Resolution", "DPI600300"},
                                                     {"PaperSize", "CRCUSTOM"},
                                                     {"IFormCustomWidth", "1100"},
                                                     {"IFormCustomHeight", "700"},
                                                     {"ISendBlankPanel", "ON"},
                                                     {"GHighQualityMode", "ON"},
                                                     {"FBlackManagement", "TEXTINBLACK"},
                                                     {"BBlackManagement", "ALLBLACKPOINT"},
                                                     {"FPageRotate180", "ON"},
                                                     {"BPageRotate180", "OFF"},
                                                     {"GRibbonType", "RC_YMCKOKS13"},
                                                     {"Duplex", "HORIZONTAL"},
                                                     {"GDuplexType", "DUPLEX_CM"},
                                                     {"GPrintingMode", "D2T2"},
                                                     {"GRwDuvo", "MBLACK"},
                                                     {"FOverlayManagement", "FULLVARNISH"},
                                                     {"BOverlayManagement", "FULLVARNISH"},
                                                     {"FOverlaySecondManagement", "FULLVARNISH"},
                                                     {"BOverlaySecondManagement", "FULLVARNISH"},
                                                     {"FHalftoning", "DITHERING"},
                                                     {"BHalftoning", "THRESHOLD"},
                                                     {"GSmoothing", "ADVSMOOTH"},
                                                     {"IPostSmoothing", "STDSMOOTH"},
                                                     {"GInputTray", "FEEDER"},
                                                     {"GOutputTray", "HOPPER"},
                                                     {"GRejectBox", "REJECT"},
                                                     {"GFeederCfg", "FEEDER2"},
                                                     {"GDuvoPreloading", "ON"},
                                                     {"FColorContrast", "VAL12"},
                                                     {"BColorContrast", "VAL8"},
                                                     {"FColorBrightness", "VAL9"},
                                                     {"BColorBrightness", "VAL11"},
                                                     {"FMonochromeContrast", "VAL10"},
                                                     {"BMonochromeContrast", "VAL10"},
                                                     {"FOverlayContrast", "VAL10"},
                                                     {"BOverlayContrast", "VAL10"},
                                                     {"FRwPrintingTemperature", "VAL5"},
                                                     {"BRwPrintingTemperature", "VAL5"},
                                                     {"FRwErasingTemperature", "VAL5"},
                                                     {"BRwErasingTemperature", "VAL5"},
                                                     {"FRwPrintingSpeed", "VAL5"},
                                                     {"BRwPrintingSpeed", "VAL5"},
                                                     {"FRwErasingSpeed", "VAL5"},
                                                     {"BRwErasingSpeed", "VAL5"},
                                                     {"IFThresholdValue", "120"},
                                                     {"IBThresholdValue", "130"},
                                                     {"IFBlackLevelValue", "250"},
                                                     {"IBBlackLevelValue", "251"},
                                                     {"IFDarkLevelValue", "190"},
                                                     {"IBDarkLevelValue", "180"},
                                                     {"IFTextRegion", "10x20x300x120;400x20x600x80(2)"},
                                                     {"IBTextRegion", "5x5x50x50"},
                                                     {"GPipeDetection", "ON"},
                                                     {"GMagCoercivity", "HICO"},
                                                     {"GMagT1Encoding", "ISO1"},
                                                     {"GMagT2Encoding", "ISO2"},
                                                     {"GMagT3Encoding", "ISO3"},
                                                     {"GShortPanelManagement", "AUTO"},
                                                     {"GColorPanelManagement", "CUSTOM"},
                                                     {"GMonoPanelManagement", "AUTO"},
                                                     {"GOverlayPanelManagement", "AUTO"},
                                                     {"IShortPanelShift", "4"},
                                                     {"IColorPanelShiftXS", "1"},
                                                     {"IColorPanelShiftXE", "2"},
                                                     {"IMonoPanelShiftXS", "3"},
                                                     {"IMonoPanelShiftXE", "4"},
                                                     {"IOverlayPanelShiftXS", "5"},
                                                     {"IOverlayPanelShiftXE", "6"},
                                                     {"IOverlayPanelShiftYS", "7"},
                                                     {"IOverlayPanelShiftYE", "8"},
                                                     {"IGTextRectErr", "5"},
                                                     {"IGSendSpoolerSession", "ON"},
                                                     {"IGSendPrintStatusDisableMode", "ON"},
                                                     {"IGStrictPageSetup", "OFF"},
                                                     {"IGSendIQLA", "ON"},
                                                     {"IGIQLABY", "VAL1"},
                                                     {"IGIQLACY", "VAL2"},
                                                     {"IGIQLABM", "VAL3"},
                                                     {"IGIQLACM", "VAL4"},
                                                     {"IGIQLABC", "VAL5"},
                                                     {"IGIQLACC", "VAL6"},
                                                     {"passthrough", "[FH,10,O]Pem;1|[BT,3]Pbt;2|Sr;2"},
                                                     {"RawData", "[DT]Zz"},
                                                     {"Track1Data", "ABCDEF"},
                                                     {"Track2Data", "1234567890"},
                                                     {"Track3Data", "987"},
                                                     {"IGBlackSub", "FF00a1"},
                                                     {"IGMonochromeSpeed", "VAL7"},
                                                     {"GDigitalScrambling", "ON"},
                                                     {"GColorProfileMode", "DRIVERPROFILE"},
                                                     {"GColorProfileRendering", "SATURATION"},
                                                     {"FGamma", "ON"},
                                                     {"BGamma", "ON"}};

// Ties the default tables to the lifetime of one object. The root member is constructed before the
// constructor's body runs and destroyed after the destructor's body, so the tables are both built
// and released while the private machine root exists.
struct Setup {
    Setup() { buildDefaultTables(); }
    ~Setup() { releaseDefaultTables(); }
    kyvtest::TempMachineRoot root; // the trace switch is absent: no trace lines
};
Setup& setup() {
    // Made at the first call and destroyed at program exit; later calls only return it. The
    // benchmarks call setup() ahead of their loops, so the tables are built once, however the runs
    // are filtered or repeated, and never within a timed loop.
    static Setup s;
    return s;
}

// Times a whole conversion together with the construction and destruction of the objects it needs,
// since these are locals of the loop body. Copying the job into the feature map is done once
// before the loop and is not timed; looking features up in it is.
void BM_ConvertFullFeatureSet(benchmark::State& state) {
    setup();
    Features features;
    features.values = kFullJob;
    for (auto _ : state) {
        // New in every iteration, so that each conversion starts from freshly constructed options
        // and not from what the previous one left in them.
        GDataOptions document, card, front, back;
        GDataOptionsSet set{&document, &card, &front, &back};
        InternalBufferAggregator slots[kAggregatorSlots];
        // The converter takes an array of pointers, not the slots themselves, so the loop below
        // has to fill every entry before the converter is constructed.
        InternalBufferAggregator* pointers[kAggregatorSlots];
        for (int i = 0; i < kAggregatorSlots; ++i) {
            pointers[i] = &slots[i];
        }
        // The order of these declarations matters. Locals are destroyed in reverse, so the
        // converter goes first, then the readers and the manager, and last the rectangle lists
        // whose addresses the manager was given. A converter declared further up would outlive
        // objects it holds pointers to.
        graphic::rectangle::StdLGRect frontRects, backRects;
        graphic::rectangle::StdLGRectManager manager(&frontRects, &backRects);
        ResourceReaders resources(ResourceReaders::kFiles, 0);
        OptionsConverter converter(defaultTableOf(model::kOravin), set, &features, pointers, &manager, nullptr, 0,
                                   &resources);
        converter.convert();
        // Reading one option back and passing it to DoNotOptimize gives the conversion a visible
        // result, so that the compiler cannot drop the work as unused.
        benchmark::DoNotOptimize(document.getOption(59));
    }
}
// PrintRatios prints this median with the label us, and those of the resize and copy runs,
// registered in milliseconds, with ms. A change of unit here needs the same change there.
BENCHMARK(BM_ConvertFullFeatureSet)->Unit(benchmark::kMicrosecond);

// The Lunetra card in device dots, resized from the standard card's size (every target dot sampled once).
constexpr uint32_t kTargetWidth = 2048;
// Neither direction is an exact doubling: 2048 is 2 x 1016 + 16 and 1300 is 2 x 648 + 4, a scale
// of about 2.016 across and 2.006 down. The resize therefore cannot get by with writing each
// source dot twice.
constexpr uint32_t kTargetHeight = 1300;
constexpr uint32_t kSourceWidth = 1016;
constexpr uint32_t kSourceHeight = 648;

// The argument is the bit depth: 24 selects colour, any other value, here 1, the 1-bit form. The
// source pattern is made before the loop, so the timing covers the resize, the block it allocates
// and the release of that block.
void BM_ResizeNearest(benchmark::State& state) {
    setup();
    const bool colour = state.range(0) == 24;
    const uint64_t sourceStride = kyvbench::RowStride(colour, kSourceWidth);
    const std::vector<uint8_t> source = kyvbench::Pattern(sourceStride * kSourceHeight);
    uint32_t size = 0;
    for (auto _ : state) {
        // The resize hands back a new block through this pointer, and the caller has to return it
        // to the Allocator. Without the dealloc below, each iteration would leave another block
        // behind.
        uint8_t* out = nullptr;
        graphic::Resizer::resize(graphic::Resizer::kMethodNearest, source.data(), kSourceWidth, kSourceHeight, colour,
                                 &out, kTargetWidth, kTargetHeight, &size);
        benchmark::DoNotOptimize(out);
        Allocator::dealloc(out);
    }
    // The size from the last iteration stands for all of them, as the dimensions do not change.
    // The product is taken in 64 bits: a 24-bit row of 2048 dots is 6144 bytes, 1300 rows are
    // 7,987,200 bytes, and 538 iterations of that no longer fit in 32 bits.
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
}
// The two arguments make the runs BM_ResizeNearest/24 and BM_ResizeNearest/1. PrintRatios looks
// its figures up by these names, so a renamed function or a different argument has to be changed
// there too.
BENCHMARK(BM_ResizeNearest)->Arg(24)->Arg(1)->Unit(benchmark::kMillisecond);

// A copy of as many bytes as the resize writes, into a fresh private-heap block as the resize does.
void BM_MemcpySameBytes(benchmark::State& state) {
    setup();
    const bool colour = state.range(0) == 24;
    // Worked out from the target dimensions and not taken from a resize, so that this benchmark
    // can also run alone. The figure has to equal the resize's output size, or the printed ratio
    // would compare different amounts of data.
    const uint64_t bytes = kyvbench::RowStride(colour, kTargetWidth) * uint64_t(kTargetHeight);
    const std::vector<uint8_t> source = kyvbench::Pattern(bytes);
    for (auto _ : state) {
        // Allocated and released inside the loop because the resize pays for its block as well;
        // moved outside, this would measure the same as the warm copy.
        auto* out = static_cast<uint8_t*>(Allocator::alloc(bytes));
        std::memcpy(out, source.data(), bytes);
        // The block is released without being read, so without this the compiler would be free to
        // leave out the memcpy.
        benchmark::DoNotOptimize(out);
        Allocator::dealloc(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_MemcpySameBytes)->Arg(24)->Arg(1)->Unit(benchmark::kMillisecond);

// The least a resize can cost: a copy of as many bytes into a block allocated once, warm in the cache.
void BM_MemcpyWarm(benchmark::State& state) {
    setup();
    // The same byte count as in BM_MemcpySameBytes, so that both copies can be set against one
    // resize time.
    kyvbench::WarmCopy(state, kyvbench::RowStride(state.range(0) == 24, kTargetWidth) * uint64_t(kTargetHeight));
}
BENCHMARK(BM_MemcpyWarm)->Arg(24)->Arg(1)->Unit(benchmark::kMillisecond);

void PrintRatios(const kyvbench::RunTable& runs) {
    std::printf("\nConversion of the full feature set: %.1f us\n", runs.MedianTime("BM_ConvertFullFeatureSet"));
    // Each string serves twice: as the end of a run's name, as in BM_MemcpyWarm/24, and as the
    // label in the printed line, where %2s pads the 1 to the width of the 24.
    for (const char* bits : {"24", "1"}) {
        const double resize = runs.MedianTime(std::string("BM_ResizeNearest/") + bits);
        const double copy = runs.MedianTime(std::string("BM_MemcpySameBytes/") + bits);
        const double warm = runs.MedianTime(std::string("BM_MemcpyWarm/") + bits);
        // Both ratios put the resize time over a copy time, so a figure above 1 means that the
        // resize is slower: 6 ms beside a copy of 2 ms gives 3.0.
        std::printf("%2s-bit 2048 x 1300 resize: %.3f ms, memcpy of the same bytes: %.3f ms, ratio %.1f; warm "
                    "memcpy: %.3f ms, ratio %.1f\n",
                    bits, resize, copy, kyvbench::Ratio(resize, copy), warm, kyvbench::Ratio(resize, warm));
    }
}

} // namespace

int main(int argc, char** argv) {
    // Called first so that the tables stand before any benchmark starts; being static, they are
    // released only after RunAndPrint has returned.
    setup();
    return kyvbench::RunAndPrint(argc, argv, PrintRatios);
}
