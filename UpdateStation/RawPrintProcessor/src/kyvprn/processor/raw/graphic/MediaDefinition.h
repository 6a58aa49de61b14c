#pragma once
// The card of one face in device dots: its size at the face's resolution and the byte sizes of its panels.
#include <cstdint>

namespace kyvprn {
namespace processor {
namespace raw {
namespace graphic {

class MediaDefinition {
public:
    // 300 x 300 dpi, the standard card (1016 x 648 dots).
    MediaDefinition();
    virtual ~MediaDefinition() = default;

    // width = ceil(dpiX x crWidth / 300), height = ceil(dpiY x crHeight / 300), then the three sizes. A card
    // whose colour panel would not fit 32 bits has every size 0.
    void setResolution(uint32_t dpiX, uint32_t dpiY, uint32_t crWidth, uint32_t crHeight);

    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t pixelCount = 0;
    uint32_t colourSize = 0; // 3 bytes a dot
    uint32_t monoSize = 0;   // width x height / 8
    uint32_t dpiX = 0;
    uint32_t dpiY = 0;
    uint32_t crWidth = 0; // the card in 300-dpi dots
    uint32_t crHeight = 0;
};

// The card in 300-dpi dots and the resolution of each family.
constexpr uint32_t kStandardCardWidth = 1016;
constexpr uint32_t kStandardCardHeight = 648;
constexpr uint32_t kLunetraCardWidth = 1024;
constexpr uint32_t kLunetraCardHeight = 650;
constexpr uint32_t kStandardDpi = 300;
constexpr uint32_t kLunetraDpi = 600;
// familyKind of the processor's context: 0 standard family, 1 Lunetra family.
constexpr int32_t kStandardFamily = 0;
constexpr int32_t kLunetraFamily = 1;

// The family's own card: 300 dpi 1016 x 648, or 600 dpi 1024 x 650 for the Lunetra family.
MediaDefinition familyMedia(int32_t familyKind);

} // namespace graphic
} // namespace raw
} // namespace processor
} // namespace kyvprn
