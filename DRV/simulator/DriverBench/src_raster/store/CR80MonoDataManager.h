#pragma once
// The 1-bit store (black and overlay panels, 1-bit pages): the dots as one continuous bit stream, stored row
// after stored row (W' dots a row, no padding), bit 7 of a byte first. A row of a width that is not a multiple
// of 8 therefore shares its last byte with the next row without overwriting it; the store holds
// (W x H + 7) >> 3 bytes. Bits are 1 = on, or 1 = off when inverted (1-bit pages, whose palette has black at
// index 0). Stored width and height: W, H for codes 0 and 1; H, W for codes 2 and 3.
#include "store/GenericDataManager.h"

namespace kyvgdi {

class CR80MonoDataManager : public GenericDataManager {
public:
    // Type 5 (1-bit page): orientation 0, inverted. Other types: orientation 2.
    CR80MonoDataManager(IGDataMemoryManager* memory, MediaDefinition* media, int type);
    ~CR80MonoDataManager() override;
    void setPixel(int x, int y, const IPixel* pixel) override;
    void getPixel(int x, int y, IPixel* pixel) const override;
    uint32_t getWidth() const override { return storedWidth_; }
    uint32_t getHeight() const override { return storedHeight_; }
    bool clear(MediaDefinition* media, bool on) override;
    bool readRun(const PixelRun& run, RunDot* dots) const override;
    bool writeRun(const PixelRun& run, const RunDot* dots) override;

    uint8_t inversion() const { return inversion_; }

protected:
    void recompute() override;

private:
    uint32_t storedWidth_ = 0;
    uint32_t storedHeight_ = 0;
    uint8_t inversion_;
};

} // namespace kyvgdi
