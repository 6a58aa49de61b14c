/*
 * Keeps command entries sorted as they are inserted and joins them into one block on request.
 * total_ is kept equal to the sum of the entry sizes, because flatten sizes its block by it.
 */
#include "aggregator/InternalBufferAggregator.h"

#include "infra/Allocator.h"
#include "infra/Trace.h"

#include <algorithm>
#include <cstring>

namespace kyvgdi {

InternalBufferAggregator::InternalBufferAggregator() {
    trace("[KYVERN UNIDRIVER][Object LifeLine] +taggedRestrictedAggregator (%lx)\r\n", this);
}

InternalBufferAggregator::~InternalBufferAggregator() {
    trace("[KYVERN UNIDRIVER][Object LifeLine] -taggedRestrictedAggregator (%lx)\r\n", this);
}

// The node is filled before the list is touched, so a failed allocation leaves the list as it was.
// With keys 9, 5, 1, a new 5 stops at the old 5 and goes in before it: 9, new 5, old 5, 1.
bool InternalBufferAggregator::insert(uint16_t orderKey, const void* bytes, size_t size, bool persistent, bool wrap) {
    auto node = std::make_unique<AggregatorNode>(orderKey, persistent);
    if (!node->fill(bytes, size, wrap)) {
        return false;
    }
    // Before the first entry whose key is not higher: the newest of equal keys comes first.
    auto at =
        std::find_if(nodes_.begin(), nodes_.end(), [orderKey](const auto& n) { return n->orderKey() <= orderKey; });
    total_ += node->size();
    nodes_.insert(at, std::move(node));
    return true;
}

uint8_t* InternalBufferAggregator::flatten() const {
    // Also true for a list that holds only entries of zero bytes.
    if (total_ == 0) {
        return nullptr;
    }
    auto* block = static_cast<uint8_t*>(Allocator::alloc(total_));
    if (block == nullptr) {
        return nullptr;
    }
    size_t at = 0;
    for (const auto& node : nodes_) {
        std::memcpy(block + at, node->bytes(), node->size());
        at += node->size();
    }
    return block;
}

void InternalBufferAggregator::removeOnce() {
    for (auto it = nodes_.begin(); it != nodes_.end();) {
        if (!(*it)->persistent()) {
            // The size has to be taken off before erase destroys the node; erase then returns the
            // iterator to go on with.
            total_ -= (*it)->size();
            it = nodes_.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace kyvgdi
