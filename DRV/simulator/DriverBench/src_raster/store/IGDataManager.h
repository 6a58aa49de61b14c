#pragma once
// The layout of a raster's bytes: maps card coordinates (x along the long side, y along the short side, (0, 0)
// top left) onto a memory manager. Reads and writes outside the store are ignored (reads leave the pixel as
// the store's rule says).
#include "infra/MediaDefinition.h"
#include "store/IGDataMemoryManager.h"
#include "store/IPixel.h"
#include "store/PixelRun.h"

#include <cstdint>

namespace kyvgdi {

class IGDataManager {
public:
    // Stores the orientation code; a given media replaces the current one. Bitmap and 1-bit stores
    // recompute their stored width and height.
    virtual void setOrientation(uint32_t code, MediaDefinition* media) = 0;
    virtual uint32_t getOrientation() const = 0;
    virtual void setPixel(int x, int y, const IPixel* pixel) = 0;
    virtual void getPixel(int x, int y, IPixel* pixel) const = 0;
    // The stored width and height (see each store).
    virtual uint32_t getWidth() const = 0;
    virtual uint32_t getHeight() const = 0;
    virtual MediaDefinition* getMedia() const = 0;
    // 0 <= a < getWidth and 0 <= b < getHeight, with a memory manager.
    virtual bool isInside(int64_t a, int64_t b) const = 0;
    // A given media replaces the current one; then the store is allocated with its background (on false) or
    // its "on" value. False without memory manager or valid media, or when the allocation fails.
    virtual bool clear(MediaDefinition* media, bool on) = 0;
    virtual IGDataManager* self() { return this; }
    virtual IGDataMemoryManager* getMemory() const = 0;
    // A run at once: readRun fills each dot's components as getPixel fills a colour pixel (black is left as
    // it is); writeRun stores each dot as setPixel stores a pixel with those components and that isBlack.
    // Both do nothing and return false when a dot of the run lies outside the store (or the store does not
    // serve runs): the caller then goes dot by dot.
    virtual bool readRun(const PixelRun& run, RunDot* dots) const {
        (void)run, (void)dots;
        return false;
    }
    virtual bool writeRun(const PixelRun& run, const RunDot* dots) {
        (void)run, (void)dots;
        return false;
    }
    virtual ~IGDataManager() = default;
};

} // namespace kyvgdi
