#pragma once
// Panel memory from the private heap, or borrowed from the caller. One thread at a time.
#include "kyvprn/processor/raw/datamanager/IGDataMemoryManager.h"

namespace kyvprn {
namespace processor {
namespace raw {
namespace datamanager {

class GDMemoryManager : public IGDataMemoryManager {
public:
    GDMemoryManager();
    ~GDMemoryManager() override;
    GDMemoryManager(const GDMemoryManager&) = delete;
    GDMemoryManager& operator=(const GDMemoryManager&) = delete;

    bool allocate(uint32_t size, uint8_t fill) override;
    uint8_t* at(uint32_t offset) override;
    uint8_t* copyBuffer() const override;
    bool setBuffer(uint8_t* buffer, uint32_t size) override;
    uint32_t getSize() const override { return size_; }
    IGDataMemoryManager* clone() const override;
    uint8_t getByte(uint32_t offset) const override;
    bool setByte(uint32_t offset, uint8_t value) override;
    bool isFilledWith(uint32_t start, uint32_t count, uint8_t value) const override;

private:
    void release();

    uint32_t size_ = 0;
    uint8_t* buffer_ = nullptr;
    int32_t notOwned_ = 1; // 1: empty or borrowed; 0: allocated here
};

// Builds a manager ("MemoryManagerFactory::build"); null when it cannot be made. The caller deletes it.
IGDataMemoryManager* buildMemoryManager();

} // namespace datamanager
} // namespace raw
} // namespace processor
} // namespace kyvprn
