#pragma once
// A 24-bit bitmap file of any size, bottom-up as they are usually stored, its pixels given by a function of
// (x, y) with y = 0 the top row. Header only.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace tarnconsole {

struct Rgb {
    uint8_t r, g, b;
};

inline std::string MakeBmp24(int width, int height, const std::function<Rgb(int, int)>& colour) {
    const int stride = (width * 3 + 3) & ~3;
    const uint32_t bitsSize = uint32_t(stride) * uint32_t(height);
    std::string file(54 + bitsSize, '\0');
    auto put = [&file](size_t at, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            file[at + i] = char(value >> (8 * i));
        }
    };
    file[0] = 'B';
    file[1] = 'M';
    put(2, uint32_t(file.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, uint32_t(width), 4);
    put(22, uint32_t(height), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(34, bitsSize, 4);
    for (int y = 0; y < height; ++y) {
        const size_t row = 54 + size_t(height - 1 - y) * size_t(stride);
        for (int x = 0; x < width; ++x) {
            const Rgb c = colour(x, y);
            file[row + size_t(x) * 3] = char(c.b);
            file[row + size_t(x) * 3 + 1] = char(c.g);
            file[row + size_t(x) * 3 + 2] = char(c.r);
        }
    }
    return file;
}

} // namespace tarnconsole
