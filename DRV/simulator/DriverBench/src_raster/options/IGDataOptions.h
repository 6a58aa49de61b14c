#pragma once
// A numeric option map: 32-bit key -> 32-bit value, kept in insertion order. An absent key reads 0.
#include <cstdint>
#include <memory>

namespace kyvgdi {

class IGDataOptions {
public:
    virtual void clear() = 0;
    // Replaces the value of an existing key, else appends the key.
    virtual void setOption(uint32_t key, uint32_t value) = 0;
    // The value, 0 when absent.
    virtual uint32_t getOption(uint32_t key) const = 0;
    virtual void removeOption(uint32_t key) = 0;
    // A new map with the same entries in the same order (owned by the caller).
    virtual std::unique_ptr<IGDataOptions> clone() const = 0;
    virtual ~IGDataOptions() = default;
};

} // namespace kyvgdi
