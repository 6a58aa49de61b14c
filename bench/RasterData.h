#pragma once
// What the resize benchmarks feed their resizers: a bitmap row's size and a source that is not all one value.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstring>
#include <cstdint>
#include <vector>

namespace kyvbench {

// Bytes of one bitmap row, padded to 4 bytes: 3 a pixel in colour, 1 bit a pixel otherwise.
inline uint64_t RowStride(bool colour, uint32_t width) {
    return colour ? (uint64_t(width) * 3 + 3) & ~uint64_t(3) : ((uint64_t(width) + 31) >> 3) & ~uint64_t(3);
}

// bytes bytes of a repeating, uneven pattern.
inline std::vector<uint8_t> Pattern(size_t bytes) {
    std::vector<uint8_t> data(bytes);
    for (size_t i = 0; i < bytes; ++i) {
        data[i] = static_cast<uint8_t>(i * 131 + 7);
    }
    return data;
}

// The least a resize of that many output bytes can cost: a copy into a block allocated once, warm in the cache.
inline void WarmCopy(benchmark::State& state, uint64_t bytes) {
    const std::vector<uint8_t> source = Pattern(bytes);
    std::vector<uint8_t> out(bytes);
    for (auto _ : state) {
        std::memcpy(out.data(), source.data(), bytes);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

} // namespace kyvbench
