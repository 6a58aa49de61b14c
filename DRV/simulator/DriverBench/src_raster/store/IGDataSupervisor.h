#pragma once
// One raster with its store, options, media and collaborators (processors, parser, output builder).
// Raster operations read and write dots only through supervisors.
#include "infra/MediaDefinition.h"
#include "options/IGDataOptions.h"
#include "store/IPixel.h"
#include "store/PixelRun.h"

#include <cstdio>
#include <memory>
#include <string>

namespace kyvgdi {

// The output builder belongs to the layer above the stores; only its pointer is named here.
class IGDataOutputBuilder;

class IGDataSupervisor {
public:
    virtual IGDataOptions* getOptions() = 0;
    // A built builder for this raster (owned by the caller), or null.
    virtual std::unique_ptr<IGDataOutputBuilder> getOutputBuilder() = 0;
    virtual void setOrientation(uint32_t code, MediaDefinition* media) = 0;
    virtual uint32_t getOrientation() const = 0;
    virtual void setPixel(int x, int y, const IPixel* pixel) = 0;
    virtual void getPixel(int x, int y, IPixel* pixel) = 0;
    // Reads the dot into the supervisor's one common pixel and returns it (valid until the next pixelAt).
    virtual IPixel* pixelAt(int x, int y) = 0;
    virtual uint32_t getWidth() const = 0;
    virtual uint32_t getHeight() const = 0;
    virtual MediaDefinition* getMedia() = 0;
    virtual void setOption(uint32_t key, uint32_t value) = 0;
    // Allocates the store for the media (null: the current one) with the background, or "on" when on.
    virtual bool clear(MediaDefinition* media, bool on) = 0;
    // Runs the after-load chain.
    virtual bool process() = 0;
    // A run at once, or false (nothing done) when the store cannot serve it whole. readRun gives each dot as
    // pixelAt would give it (components and isBlack) without touching the common pixel; writeRun stores the
    // dots as setPixel would. colourPixels: whether the common pixel is a colour pixel (its set and isBlack
    // follow the colour rules).
    virtual bool readRun(const PixelRun& run, RunDot* dots) {
        (void)run, (void)dots;
        return false;
    }
    // readRun for a caller that uses only the components: each dot's black may be left as it was.
    virtual bool readRunComponents(const PixelRun& run, RunDot* dots) { return readRun(run, dots); }
    virtual bool writeRun(const PixelRun& run, const RunDot* dots) {
        (void)run, (void)dots;
        return false;
    }
    virtual bool colourPixels() const { return true; }
    virtual ~IGDataSupervisor() = default;
};

} // namespace kyvgdi
