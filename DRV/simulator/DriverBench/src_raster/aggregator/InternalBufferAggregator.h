#pragma once
// An ordered command list: entries in descending order of order key, the newest first among equal keys.
#include "aggregator/AggregatorNode.h"

#include <memory>
#include <vector>

namespace kyvgdi {

class InternalBufferAggregator {
public:
    InternalBufferAggregator();
    virtual ~InternalBufferAggregator();

    // Adds an entry (ESC + bytes + CR when wrap). False when its bytes cannot be allocated.
    bool insert(uint16_t orderKey, const void* bytes, size_t size, bool persistent, bool wrap);
    // One private-heap block of total() bytes with every entry in list order, or null when empty (or when
    // the block cannot be had). The caller releases it with Allocator::desalloc.
    uint8_t* flatten() const;
    // Removes the entries whose persistent flag is clear.
    void removeOnce();

    size_t total() const { return total_; }
    size_t count() const { return nodes_.size(); }

private:
    std::vector<std::unique_ptr<AggregatorNode>> nodes_;
    size_t total_ = 0;
};

} // namespace kyvgdi
