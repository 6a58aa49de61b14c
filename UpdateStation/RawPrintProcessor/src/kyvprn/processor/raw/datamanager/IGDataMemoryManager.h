#pragma once
// The memory that holds one parsed panel.
#include <cstdint>

namespace kyvprn {
namespace processor {
namespace raw {
namespace datamanager {

class IGDataMemoryManager {
public:
    // Replaces the buffer by size bytes of fill from the private heap (size 0: empty, true). False when memory
    // runs out (the manager is then empty).
    virtual bool allocate(uint32_t size, uint8_t fill) = 0;
    // Byte offset, or null past the end.
    virtual uint8_t* at(uint32_t offset) = 0;
    // A private-heap copy of the bytes that the caller owns; null when memory runs out or the manager is empty.
    virtual uint8_t* copyBuffer() const = 0;
    // Borrows buffer (the caller keeps it alive); false for null with a non-zero size.
    virtual bool setBuffer(uint8_t* buffer, uint32_t size) = 0;
    virtual uint32_t getSize() const = 0;
    // A new manager owning a copy; null on failure. The caller deletes it.
    virtual IGDataMemoryManager* clone() const = 0;
    // 0 past the end.
    virtual uint8_t getByte(uint32_t offset) const = 0;
    virtual bool setByte(uint32_t offset, uint8_t value) = 0;
    // Whether each byte of [start, start + count) reads as value (bytes past the end read 0).
    virtual bool isFilledWith(uint32_t start, uint32_t count, uint8_t value) const = 0;
    virtual ~IGDataMemoryManager() = default;
};

} // namespace datamanager
} // namespace raw
} // namespace processor
} // namespace kyvprn
