#pragma once
// Base of the stores: memory manager and media (neither owned) and the orientation code.
#include "store/IGDataManager.h"

namespace kyvgdi {

class GenericDataManager : public IGDataManager {
public:
    // Throws NullException without memory or media.
    GenericDataManager(IGDataMemoryManager* memory, MediaDefinition* media);
    ~GenericDataManager() override = default;

    void setOrientation(uint32_t code, MediaDefinition* media) override;
    uint32_t getOrientation() const override { return orientation_; }
    MediaDefinition* getMedia() const override { return media_; }
    bool isInside(int64_t a, int64_t b) const override {
        return memory_ != nullptr && a >= 0 && b >= 0 && a < getWidth() && b < getHeight();
    }
    IGDataMemoryManager* getMemory() const override { return memory_; }

protected:
    // Recomputes stored sizes after a media or orientation change.
    virtual void recompute() {}

    IGDataMemoryManager* memory_;
    MediaDefinition* media_;
    uint32_t orientation_ = 0;
};

} // namespace kyvgdi
