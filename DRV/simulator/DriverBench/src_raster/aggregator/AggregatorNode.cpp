/*
 * Stores one command's bytes in a block of its own, which fill allocates and the destructor
 * releases.
 */
#include "aggregator/AggregatorNode.h"

#include "infra/Allocator.h"
#include "infra/Trace.h"

#include <cstring>

namespace kyvgdi {

AggregatorNode::AggregatorNode(uint16_t orderKey, bool persistent) : orderKey_(orderKey), persistent_(persistent) {}

AggregatorNode::~AggregatorNode() {
    trace("[KYVERN UNIDRIVER MEM] AggregatorNode FREE - \t\tPTR: %lx\r\n", this);
    Allocator::desalloc(bytes_);
}

bool AggregatorNode::fill(const void* bytes, size_t size, bool wrap) {
    // With wrap, 3 bytes take 5: 0x1B, the bytes, then 0x0D at at[3], since at has already moved
    // past the 0x1B.
    const size_t total = size + (wrap ? 2 : 0);
    bytes_ = static_cast<uint8_t*>(Allocator::alloc(total));
    if (bytes_ == nullptr) {
        return false;
    }
    uint8_t* at = bytes_;
    if (wrap) {
        *at++ = 0x1B;
    }
    // With null bytes and a nonzero size, the zeros from Allocator::alloc stand as the content.
    if (size > 0 && bytes != nullptr) {
        std::memcpy(at, bytes, size);
    }
    if (wrap) {
        at[size] = 0x0D;
    }
    size_ = total;
    return true;
}

} // namespace kyvgdi
