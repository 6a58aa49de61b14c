// Stretching of pixel rectangles, separable: a horizontal pass into a row buffer of the source rows, then a
// vertical pass into the destination.
#include "GdiObjects.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

struct Tap {
    int32_t index; // source pixel, relative to the source rectangle
    double weight;
};

// For each destination position d in [from, to) of a destination of dstLen pixels, the source pixels and
// weights that make it.
std::vector<std::vector<Tap>> AxisTaps(int32_t srcLen, int32_t dstLen, int32_t from, int32_t to, bool filtered) {
    std::vector<std::vector<Tap>> taps(static_cast<size_t>(std::max(0, to - from)));
    double scale = static_cast<double>(srcLen) / dstLen;
    for (int32_t d = from; d < to; ++d) {
        std::vector<Tap>& out = taps[static_cast<size_t>(d - from)];
        if (!filtered) {
            int32_t s = static_cast<int32_t>(std::floor((d + 0.5) * scale));
            out.push_back({std::min(std::max(s, 0), srcLen - 1), 1.0});
        } else if (dstLen < srcLen) {
            // Shrinking: the average of the source area the destination pixel covers.
            double a = d * scale;
            double b = (d + 1) * scale;
            int32_t first = static_cast<int32_t>(std::floor(a));
            int32_t last = std::min(static_cast<int32_t>(std::ceil(b)), srcLen);
            for (int32_t i = first; i < last; ++i) {
                double overlap = std::min(b, i + 1.0) - std::max(a, static_cast<double>(i));
                if (overlap > 0) {
                    out.push_back({i, overlap / (b - a)});
                }
            }
        } else {
            // Growing (or the same size): bilinear between the two nearest source pixel centres.
            double c = (d + 0.5) * scale - 0.5;
            c = std::min(std::max(c, 0.0), static_cast<double>(srcLen - 1));
            int32_t i = static_cast<int32_t>(std::floor(c));
            double f = c - i;
            out.push_back({i, 1.0 - f});
            if (f > 0 && i + 1 < srcLen) {
                out.push_back({i + 1, f});
            }
        }
    }
    return taps;
}

uint32_t Channel(double value) {
    long v = std::lround(value);
    return static_cast<uint32_t>(std::min(255L, std::max(0L, v)));
}

} // namespace

void GdiStretchPixels(const GdiPixels& src, int32_t sx, int32_t sy, int32_t sw, int32_t sh, const GdiPixels& dst,
                      int32_t dx, int32_t dy, int32_t dw, int32_t dh, int mode) {
    // The destination positions (relative to the destination rectangle) that fall on the surface.
    int32_t x0 = std::max(0, -dx);
    int32_t x1 = static_cast<int32_t>(std::min<int64_t>(dw, static_cast<int64_t>(dst.width) - dx));
    int32_t y0 = std::max(0, -dy);
    int32_t y1 = static_cast<int32_t>(std::min<int64_t>(dh, static_cast<int64_t>(dst.height) - dy));
    if (x0 >= x1 || y0 >= y1) {
        return;
    }
    bool filtered = mode == HALFTONE;
    std::vector<std::vector<Tap>> xTaps = AxisTaps(sw, dw, x0, x1, filtered);
    std::vector<std::vector<Tap>> yTaps = AxisTaps(sh, dh, y0, y1, filtered);

    // Source rows needed by the vertical pass.
    int32_t rowFirst = sh;
    int32_t rowLast = -1;
    for (const auto& column : yTaps) {
        for (const Tap& tap : column) {
            rowFirst = std::min(rowFirst, tap.index);
            rowLast = std::max(rowLast, tap.index);
        }
    }
    size_t width = static_cast<size_t>(x1 - x0);
    size_t rows = static_cast<size_t>(rowLast - rowFirst + 1);
    std::vector<double> buffer(width * rows * 3);
    std::vector<uint32_t> line(static_cast<size_t>(sw));
    for (int32_t r = rowFirst; r <= rowLast; ++r) {
        for (int32_t x = 0; x < sw; ++x) {
            line[static_cast<size_t>(x)] = src.Get(sx + x, sy + r);
        }
        double* out = buffer.data() + static_cast<size_t>(r - rowFirst) * width * 3;
        for (size_t i = 0; i < width; ++i) {
            double red = 0, green = 0, blue = 0;
            for (const Tap& tap : xTaps[i]) {
                uint32_t rgb = line[static_cast<size_t>(tap.index)];
                red += tap.weight * ((rgb >> 16) & 0xFF);
                green += tap.weight * ((rgb >> 8) & 0xFF);
                blue += tap.weight * (rgb & 0xFF);
            }
            out[i * 3] = red;
            out[i * 3 + 1] = green;
            out[i * 3 + 2] = blue;
        }
    }
    for (int32_t y = y0; y < y1; ++y) {
        const std::vector<Tap>& taps = yTaps[static_cast<size_t>(y - y0)];
        for (size_t i = 0; i < width; ++i) {
            double red = 0, green = 0, blue = 0;
            for (const Tap& tap : taps) {
                const double* p = buffer.data() + (static_cast<size_t>(tap.index - rowFirst) * width + i) * 3;
                red += tap.weight * p[0];
                green += tap.weight * p[1];
                blue += tap.weight * p[2];
            }
            dst.Set(dx + x0 + static_cast<int32_t>(i), dy + y,
                    (Channel(red) << 16) | (Channel(green) << 8) | Channel(blue));
        }
    }
}

} // namespace platform
