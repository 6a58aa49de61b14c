#pragma once
// A raster's bytes. Offsets beyond the size read as 0 and are never written.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace kyvgdi {

class IGDataMemoryManager {
public:
    // Frees an owned buffer; then size bytes filled with fill (size 0: empty, true). False when no memory.
    virtual bool allocate(size_t size, uint8_t fill) = 0;
    // Address of the byte at offset, null at or beyond the size.
    virtual uint8_t* getPointer(size_t offset) = 0;
    // A private-heap copy of the data that the caller releases (Allocator::desalloc), null when empty.
    virtual uint8_t* copy() const = 0;
    // Adopts a buffer without owning it. False for a null address with a non-zero size.
    virtual bool setBuffer(uint8_t* address, size_t size) = 0;
    virtual size_t getSize() const = 0;
    // A new manager owning a copy of the data; null when the copy cannot be allocated.
    virtual std::unique_ptr<IGDataMemoryManager> clone() const = 0;
    virtual uint8_t getByte(size_t offset) const = 0;
    virtual bool setByte(size_t offset, uint8_t value) = 0;
    // True when every byte of [start, start + count) reads as value.
    virtual bool isFilledWith(size_t start, size_t count, uint8_t value) const = 0;
    // Writes the buffer to "<prefix>_<address>.bin".
    virtual void dump(const std::string& prefix) const = 0;
    virtual ~IGDataMemoryManager() = default;
};

} // namespace kyvgdi
