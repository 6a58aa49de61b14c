#pragma once
// One face of a card as the printer application collects it: 8-bit RGB pixels, top row first, and its
// form as the rendering engine takes it (a 24-bit, bottom-up BMP of the card's size).
#include <cstdint>
#include <string>
#include <vector>

namespace kyvipp {

struct CardSize;

class CardPage {
public:
    CardPage() = default;
    // A white page of width x height pixels.
    CardPage(int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ == 0 || height_ == 0; }
    uint8_t* Row(int y) { return pixels_.data() + static_cast<size_t>(y) * width_ * 3; }
    const uint8_t* Row(int y) const { return pixels_.data() + static_cast<size_t>(y) * width_ * 3; }

    // The page at the card's size: a landscape page (wider than high) becomes widthDots x heightDots, a
    // portrait one heightDots x widthDots (the engine turns it), stretched as the engine stretches a picture of
    // another size. A page already of that size is returned as it is.
    CardPage FittedTo(const CardSize& card) const;
    // The same at the card's size in dots of another resolution (widthDots along its long side).
    CardPage FittedTo(int widthDots, int heightDots) const;
    // The page turned by 180 degrees.
    CardPage Turned() const;
    // Grey levels only, dithered (error diffusion) to black and white: what the black panel prints.
    CardPage BlackAndWhite() const;

    // The 24-bit bottom-up BMP (BITMAPFILEHEADER + BITMAPINFOHEADER, rows padded to 4 bytes, 300 dpi).
    std::vector<uint8_t> ToBmp() const;
    // Reads a 24-bit uncompressed BMP (bottom-up or top-down, as ToBmp and the platform's picture conversion
    // write it); false for anything else or a file cut short.
    static bool FromBmp(const std::vector<uint8_t>& bmp, CardPage* page);

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> pixels_;
};

} // namespace kyvipp
