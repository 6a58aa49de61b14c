// The card-rendering engine's nearest-neighbour resize of a standard card (1016 x 648 dots) to the 600-dpi
// face (2032 x 648) and to the 600 x 600-dpi card (2032 x 1296), 24-bit and 1-bit, beside a memcpy of as many
// bytes into a fresh private-heap block and into one allocated once (warm: the least a resize can cost). The
// ratios are printed after the table (medians when the run is repeated), e.g.
//   taskset -c 2,3 build/bench/bench_driverbench_resize --benchmark_repetitions=5
// The sampling takes the fastest paths the processor has; KYVGDI_SIMD=avx2 (or ssse3, portable) in the
// environment runs those of a processor that has no more, e.g. without AVX-512:
//   KYVGDI_SIMD=avx2 taskset -c 2,3 build/bench/bench_driverbench_resize --benchmark_repetitions=5
#include "TempMachineRoot.h"

#include "infra/Allocator.h"
#include "parser/Resizers.h"

#include "RasterData.h"
#include "RunTable.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {
using namespace kyvgdi;

constexpr uint32_t kSourceWidth = 1016;
constexpr uint32_t kSourceHeight = 648;
constexpr uint32_t kTargetWidth = 2032;

kyvtest::TempMachineRoot& root() {
    static kyvtest::TempMachineRoot machine; // the trace switch is absent: no trace lines
    return machine;
}

// Arguments: bits a pixel (24 or 1), target height.
void BM_ResizeNearest(benchmark::State& state) {
    root();
    const bool colour = state.range(0) == 24;
    const auto targetHeight = static_cast<uint32_t>(state.range(1));
    const std::vector<uint8_t> source = kyvbench::Pattern(kyvbench::RowStride(colour, kSourceWidth) * kSourceHeight);
    for (auto _ : state) {
        uint8_t* out = nullptr;
        const bool done = colour ? resize_nearest_neighbour_color(source.data(), kSourceWidth, kSourceHeight, &out,
                                                                  kTargetWidth, targetHeight)
                                 : resize_nearest_neighbour_mono(source.data(), kSourceWidth, kSourceHeight, &out,
                                                                 kTargetWidth, targetHeight);
        benchmark::DoNotOptimize(done);
        benchmark::DoNotOptimize(out);
        Allocator::desalloc(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) *
                            int64_t(kyvbench::RowStride(colour, kTargetWidth) * targetHeight));
}
BENCHMARK(BM_ResizeNearest)
    ->Args({24, 648})
    ->Args({1, 648})
    ->Args({24, 1296})
    ->Args({1, 1296})
    ->Unit(benchmark::kMicrosecond);

void BM_MemcpySameBytes(benchmark::State& state) {
    root();
    const bool colour = state.range(0) == 24;
    const uint64_t bytes = kyvbench::RowStride(colour, kTargetWidth) * uint64_t(state.range(1));
    const std::vector<uint8_t> source = kyvbench::Pattern(bytes);
    for (auto _ : state) {
        auto* out = static_cast<uint8_t*>(Allocator::alloc(bytes));
        std::memcpy(out, source.data(), bytes);
        benchmark::DoNotOptimize(out);
        Allocator::desalloc(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_MemcpySameBytes)
    ->Args({24, 648})
    ->Args({1, 648})
    ->Args({24, 1296})
    ->Args({1, 1296})
    ->Unit(benchmark::kMicrosecond);

// The least a resize can cost: a copy of as many bytes into a block allocated once, warm in the cache.
void BM_MemcpyWarm(benchmark::State& state) {
    root();
    kyvbench::WarmCopy(state, kyvbench::RowStride(state.range(0) == 24, kTargetWidth) * uint64_t(state.range(1)));
}
BENCHMARK(BM_MemcpyWarm)
    ->Args({24, 648})
    ->Args({1, 648})
    ->Args({24, 1296})
    ->Args({1, 1296})
    ->Unit(benchmark::kMicrosecond);

void PrintRatios(const kyvbench::RunTable& runs) {
    std::printf("\n");
    for (const char* height : {"648", "1296"}) {
        for (const char* bits : {"24", "1"}) {
            const std::string args = std::string("/") + bits + "/" + height;
            const double resize = runs.MedianTime("BM_ResizeNearest" + args);
            const double copy = runs.MedianTime("BM_MemcpySameBytes" + args);
            const double warm = runs.MedianTime("BM_MemcpyWarm" + args);
            std::printf("%2s-bit 1016 x 648 -> 2032 x %s resize: %.1f us, memcpy of the same bytes: %.1f us, "
                        "ratio %.1f; warm memcpy: %.1f us, ratio %.1f\n",
                        bits, height, resize, copy, kyvbench::Ratio(resize, copy), warm, kyvbench::Ratio(resize, warm));
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    root();
    return kyvbench::RunAndPrint(argc, argv, PrintRatios);
}
