/*
 * Holds one card face as packed RGB pixels and turns it into and out of 24-bit BMP bytes. FromBmp
 * validates a file and replaces the caller's page on success only; FittedTo, Turned and
 * BlackAndWhite each leave their page alone and return a new one, so they can be chained before
 * ToBmp writes the result. In memory the top row comes first, without padding, in the order red,
 * green, blue. The BMP side has blue first, rows padded to four bytes and, as ToBmp writes it, the
 * bottom row first, so both conversions reorder rows and bytes.
 */
#include "CardPage.h"

#include "CardMedia.h"

#include <algorithm>

namespace kyvipp {
namespace {

void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

// Little-endian whatever the machine's byte order. The caller must make sure that b holds at + 4
// bytes; FromBmp's check for 54 bytes covers its header reads.
uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

} // namespace

bool CardPage::FromBmp(const std::vector<uint8_t>& bmp, CardPage* page) {
    if (bmp.size() < 54 || bmp[0] != 'B' || bmp[1] != 'M') {
        return false;
    }
    const uint32_t offset = Get32(bmp, 10);
    const int32_t width = static_cast<int32_t>(Get32(bmp, 18));
    const int32_t height = static_cast<int32_t>(Get32(bmp, 22));
    const uint16_t bits = static_cast<uint16_t>(bmp[28] | bmp[29] << 8);
    const uint32_t compression = Get32(bmp, 30);
    // The lower bound on height also keeps the negation below from overflowing, and the 20000
    // limits keep the stride small.
    if (bits != 24 || compression != 0 || width <= 0 || height == 0 || width > 20000 || height > 20000 ||
        height < -20000) {
        return false;
    }
    const int rows = height < 0 ? -height : height;
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~static_cast<size_t>(3);
    // Dividing the bytes left by the stride avoids a product that could overflow. A 5 pixel wide
    // row has 15 bytes and a stride of 16, so 10 rows need 160 bytes after offset.
    if (offset > bmp.size() || (bmp.size() - offset) / stride < static_cast<size_t>(rows)) {
        return false;
    }
    CardPage out(width, rows);
    for (int y = 0; y < rows; ++y) {
        // A negative height marks a top-down file, whose rows are already in page order; otherwise
        // page row 0 is the last one stored.
        const uint8_t* source = bmp.data() + offset + stride * static_cast<size_t>(height < 0 ? y : rows - 1 - y);
        uint8_t* target = out.Row(y);
        for (int x = 0; x < width; ++x) {
            target[x * 3] = source[x * 3 + 2];
            target[x * 3 + 1] = source[x * 3 + 1];
            target[x * 3 + 2] = source[x * 3];
        }
    }
    *page = std::move(out);
    return true;
}

// Negative sizes become 0, which gives an empty page. pixels_ is sized from width_ and height_, so
// it must stay declared after them in the class.
CardPage::CardPage(int width, int height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)),
      pixels_(static_cast<size_t>(width_) * height_ * 3, 0xFF) {}

CardPage CardPage::FittedTo(const CardSize& card) const {
    return FittedTo(card.widthDots, card.heightDots);
}

CardPage CardPage::FittedTo(int widthDots, int heightDots) const {
    const bool portrait = height_ > width_;
    // The card's sides are swapped for a portrait page, so the picture keeps its orientation. A
    // square page counts as landscape.
    const int w = portrait ? heightDots : widthDots;
    const int h = portrait ? widthDots : heightDots;
    if (w == width_ && h == height_) {
        return *this;
    }
    CardPage out(w, h);
    if (Empty()) {
        return out;
    }
    // Each target pixel is the mean of the source pixels it covers (at least the nearest one): a box filter,
    // so that a large page shrinks without aliasing and a small one grows without gaps.
    for (int y = 0; y < h; ++y) {
        // Shrinking 10 rows to 4 gives the ranges 0-2, 2-5, 5-7 and 7-10, end excluded, so no
        // source row is lost. Growing 2 rows to 4 would give row 0 the empty range 0-0; the max
        // makes it 0-1, which also keeps count above zero.
        const int y0 = static_cast<int>(static_cast<int64_t>(y) * height_ / h);
        const int y1 = std::max(y0 + 1, static_cast<int>(static_cast<int64_t>(y + 1) * height_ / h));
        uint8_t* target = out.Row(y);
        for (int x = 0; x < w; ++x) {
            const int x0 = static_cast<int>(static_cast<int64_t>(x) * width_ / w);
            const int x1 = std::max(x0 + 1, static_cast<int>(static_cast<int64_t>(x + 1) * width_ / w));
            uint32_t sum[3] = {0, 0, 0};
            for (int sy = y0; sy < y1; ++sy) {
                const uint8_t* source = Row(sy) + x0 * 3;
                for (int sx = x0; sx < x1; ++sx, source += 3) {
                    sum[0] += source[0];
                    sum[1] += source[1];
                    sum[2] += source[2];
                }
            }
            const uint32_t count = static_cast<uint32_t>((y1 - y0) * (x1 - x0));
            for (int c = 0; c < 3; ++c) {
                // Adding half of count rounds to nearest: a sum of 5 over 2 pixels gives 3, not 2.
                target[x * 3 + c] = static_cast<uint8_t>((sum[c] + count / 2) / count);
            }
        }
    }
    return out;
}

CardPage CardPage::Turned() const {
    CardPage out(width_, height_);
    for (int y = 0; y < height_; ++y) {
        const uint8_t* source = Row(y);
        uint8_t* target = out.Row(height_ - 1 - y);
        for (int x = 0; x < width_; ++x) {
            // Whole pixels change places while their three bytes keep their order; reversing the
            // bytes as well would swap red and blue.
            std::copy(source + x * 3, source + x * 3 + 3, target + (width_ - 1 - x) * 3);
        }
    }
    return out;
}

CardPage CardPage::BlackAndWhite() const {
    CardPage out(width_, height_);
    // Floyd-Steinberg on the luminance (Rec. 601 weights), two rows of errors.
    std::vector<int> current(static_cast<size_t>(width_) + 2, 0), next(static_cast<size_t>(width_) + 2, 0);
    for (int y = 0; y < height_; ++y) {
        const uint8_t* source = Row(y);
        uint8_t* target = out.Row(y);
        // After the swap below, next holds the errors of a row already done, which must not be
        // added again.
        std::fill(next.begin(), next.end(), 0);
        for (int x = 0; x < width_; ++x) {
            const int grey = (source[x * 3] * 299 + source[x * 3 + 1] * 587 + source[x * 3 + 2] * 114) / 1000;
            // Errors are kept in sixteenths, one place to the right of their pixel. The spare cell
            // at each end takes what falls outside the row, so the edges need no test. Grey 100
            // becomes level 0 with error 100; the next pixel receives 700 / 16 = 43.
            const int value = grey + current[static_cast<size_t>(x) + 1] / 16;
            const int level = value < 128 ? 0 : 255;
            const int error = value - level;
            current[static_cast<size_t>(x) + 2] += error * 7;
            next[static_cast<size_t>(x)] += error * 3;
            next[static_cast<size_t>(x) + 1] += error * 5;
            next[static_cast<size_t>(x) + 2] += error;
            std::fill(target + x * 3, target + x * 3 + 3, static_cast<uint8_t>(level));
        }
        current.swap(next);
    }
    return out;
}

std::vector<uint8_t> CardPage::ToBmp() const {
    const uint32_t stride = (static_cast<uint32_t>(width_) * 3 + 3) & ~3u;
    const uint32_t imageSize = stride * static_cast<uint32_t>(height_);
    const uint32_t offset = 14 + 40;
    std::vector<uint8_t> out;
    out.reserve(offset + imageSize);
    out.push_back('B');
    out.push_back('M');
    Put32(out, offset + imageSize);
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(width_));
    Put32(out, static_cast<uint32_t>(height_)); // positive: bottom-up
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0); // BI_RGB
    Put32(out, imageSize);
    Put32(out, 11811); // 300 dpi in pixels per metre
    Put32(out, 11811);
    Put32(out, 0);
    Put32(out, 0);
    for (int y = height_ - 1; y >= 0; --y) {
        const uint8_t* row = Row(y);
        for (int x = 0; x < width_; ++x) {
            out.push_back(row[x * 3 + 2]);
            out.push_back(row[x * 3 + 1]);
            out.push_back(row[x * 3]);
        }
        // Readers step through the file by stride, so each row must be filled up to it, or the
        // following rows would shift.
        for (uint32_t pad = static_cast<uint32_t>(width_) * 3; pad < stride; ++pad) {
            out.push_back(0);
        }
    }
    return out;
}

} // namespace kyvipp
