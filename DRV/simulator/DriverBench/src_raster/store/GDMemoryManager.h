/*
 * Keeps one flat byte block as a pointer, a size and an ownership flag. The inline accessors
 * compare the offset with size_ before touching buffer_, so an empty manager with size 0 never
 * dereferences its null pointer.
 */
#pragma once
// IGDataMemoryManager over the private heap (owned) or an adopted buffer.
#include "store/IGDataMemoryManager.h"

namespace kyvgdi {

class GDMemoryManager : public IGDataMemoryManager {
public:
    GDMemoryManager();
    ~GDMemoryManager() override;
    // Copying is disabled because two managers would hold the same raw buffer_; clone() is the way
    // to duplicate one.
    GDMemoryManager(const GDMemoryManager&) = delete;
    GDMemoryManager& operator=(const GDMemoryManager&) = delete;

    bool allocate(size_t size, uint8_t fill) override;
    uint8_t* getPointer(size_t offset) override { return offset < size_ ? buffer_ + offset : nullptr; }
    uint8_t* copy() const override;
    bool setBuffer(uint8_t* address, size_t size) override;
    size_t getSize() const override { return size_; }
    std::unique_ptr<IGDataMemoryManager> clone() const override;
    uint8_t getByte(size_t offset) const override { return offset < size_ ? buffer_[offset] : 0; }
    bool setByte(size_t offset, uint8_t value) override {
        if (offset >= size_) {
            return false;
        }
        buffer_[offset] = value;
        return true;
    }
    bool isFilledWith(size_t start, size_t count, uint8_t value) const override;
    void dump(const std::string& prefix) const override;

    // Direct access for the stores (null when empty).
    uint8_t* data() { return buffer_; }
    // No bounds check here, unlike getPointer(): the caller keeps offsets below getSize().
    const uint8_t* data() const { return buffer_; }

private:
    void release();

    uint8_t* buffer_ = nullptr;
    size_t size_ = 0;
    bool owned_ = false;
};

} // namespace kyvgdi
