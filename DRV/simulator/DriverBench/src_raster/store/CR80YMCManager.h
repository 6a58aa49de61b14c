#pragma once
// The colour panel store: three planes (yellow, magenta, cyan) of W x H ink bytes, column-major: dot (x, y)
// of a plane is byte x * H + y. The orientation code is ignored. Stored width and height are H and W.
#include "store/GenericDataManager.h"

namespace kyvgdi {

class CR80YMCManager : public GenericDataManager {
public:
    CR80YMCManager(IGDataMemoryManager* memory, MediaDefinition* media);
    ~CR80YMCManager() override;
    void setPixel(int x, int y, const IPixel* pixel) override;
    void getPixel(int x, int y, IPixel* pixel) const override;
    uint32_t getWidth() const override { return media_->height; }
    uint32_t getHeight() const override { return media_->width; }
    bool clear(MediaDefinition* media, bool on) override;
    bool readRun(const PixelRun& run, RunDot* dots) const override;
    bool writeRun(const PixelRun& run, const RunDot* dots) override;
};

} // namespace kyvgdi
