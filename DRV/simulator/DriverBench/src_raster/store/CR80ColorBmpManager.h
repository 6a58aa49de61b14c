#pragma once
// The 24-bit page store: rows of W' dots of three bytes (blue, green, red), no row padding, holding
// 255 minus the ink (blue = 255 - yellow, green = 255 - magenta, red = 255 - cyan). Stored width and height:
// W, H for codes 0 and 1; H, W for codes 2 and 3. Constructed with orientation 0 (bottom row first).
#include "store/GenericDataManager.h"

namespace kyvgdi {

class CR80ColorBmpManager : public GenericDataManager {
public:
    CR80ColorBmpManager(IGDataMemoryManager* memory, MediaDefinition* media);
    ~CR80ColorBmpManager() override;
    void setPixel(int x, int y, const IPixel* pixel) override;
    void getPixel(int x, int y, IPixel* pixel) const override;
    uint32_t getWidth() const override { return storedWidth_; }
    uint32_t getHeight() const override { return storedHeight_; }
    bool clear(MediaDefinition* media, bool on) override;
    bool readRun(const PixelRun& run, RunDot* dots) const override;
    bool writeRun(const PixelRun& run, const RunDot* dots) override;

protected:
    void recompute() override;

private:
    uint32_t storedWidth_ = 0;
    uint32_t storedHeight_ = 0;
};

} // namespace kyvgdi
