#pragma once
// The card geometry of one face: its size in dots at the face's resolution and the sizes of its rasters.
// Sizes are computed in 64 bits; a media larger than kMaxPixels (or of zero size) is not valid and reports
// sizes of 0, so that no store is ever sized from a wrapped product.
#include <cstdint>

namespace kyvgdi {

class MediaDefinition {
public:
    // Largest face the engine renders: 64 Mi dots (a 210 x 54 mm card at 1200 x 1200 dpi is 26 Mi).
    static constexpr uint64_t kMaxPixels = 64ull * 1024 * 1024;
    static constexpr uint32_t kDefaultDpi = 300;
    static constexpr uint32_t kDefaultWidth = 1016; // a standard card in dots at 300 dpi
    static constexpr uint32_t kDefaultHeight = 648;

    // 300 x 300 dpi, 1016 x 648.
    MediaDefinition();
    virtual ~MediaDefinition() = default;

    // Stores the resolution and the card size (dots at 300 dpi) and computes width = ceil(CRWidth x dpiX /
    // 300), height = ceil(CRHeight x dpiY / 300) and the raster sizes. False (and sizes 0) when the result is
    // empty or larger than kMaxPixels.
    bool setResolution(uint32_t dpiX, uint32_t dpiY, uint32_t CRWidth, uint32_t CRHeight);

    bool isValid() const { return valid_; }

    // Whether a width x height raster fits the media as it is: W x H with orientation 0, H x W (a portrait
    // page) with orientation 2. Otherwise false, with the nearer orientation and the target size to resize to
    // (orientation 2 targets H x W; equal distances give 0).
    static bool isCompatibleFormat(const MediaDefinition& media, uint32_t width, uint32_t height, uint32_t* orientation,
                                   uint32_t* targetWidth, uint32_t* targetHeight);
    uint32_t width = kDefaultWidth;
    uint32_t height = kDefaultHeight;
    uint64_t pixelCount = 0;
    uint64_t rgbSize = 0;  // 3 bytes a dot
    uint64_t monoSize = 0; // pixelCount >> 3: the packed 1-bit plane as it travels on the wire
    uint32_t dpiX = kDefaultDpi;
    uint32_t dpiY = kDefaultDpi;
    uint32_t CRWidth = kDefaultWidth;
    uint32_t CRHeight = kDefaultHeight;

    // Bytes that hold every dot of a 1-bit plane: (pixelCount + 7) >> 3 (monoSize plus the last partial byte).
    uint64_t monoStoreSize() const { return (pixelCount + 7) >> 3; }

private:
    bool valid_ = false;
};

} // namespace kyvgdi
