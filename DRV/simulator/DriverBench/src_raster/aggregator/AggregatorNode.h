#pragma once
// One entry of a buffer aggregator: bytes on the private heap with an order key and a persistent flag.
#include <cstddef>
#include <cstdint>

namespace kyvgdi {

class AggregatorNode {
public:
    AggregatorNode(uint16_t orderKey, bool persistent);
    ~AggregatorNode();
    AggregatorNode(const AggregatorNode&) = delete;
    AggregatorNode& operator=(const AggregatorNode&) = delete;

    // Copies size bytes, wrapped in ESC ... CR when wrap is set. False when the bytes cannot be allocated.
    bool fill(const void* bytes, size_t size, bool wrap);

    const uint8_t* bytes() const { return bytes_; }
    size_t size() const { return size_; }
    uint16_t orderKey() const { return orderKey_; }
    bool persistent() const { return persistent_; }

private:
    uint8_t* bytes_ = nullptr;
    size_t size_ = 0;
    uint16_t orderKey_;
    bool persistent_;
};

} // namespace kyvgdi
