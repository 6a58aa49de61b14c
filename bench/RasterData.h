#pragma once
// What the resize benchmarks feed their resizers: a bitmap row's size and a source that is not all one value.
#include <cstddef>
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

} // namespace kyvbench
