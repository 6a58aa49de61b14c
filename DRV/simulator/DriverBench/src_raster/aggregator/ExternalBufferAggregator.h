#pragma once
// The eight command lists of one document's job stream.
#include "aggregator/InternalBufferAggregator.h"

#include <array>
#include <memory>

namespace kyvgdi {

enum AggregatorIndex : int {
    kCardHead = 0,
    kCardTail = 1,
    kFrontHead = 2,
    kFrontTail = 3,
    kBackHead = 4,
    kBackTail = 5,
    kDocHead = 6,
    kDocTail = 7,
    kAggregatorCount = 8,
};

class ExternalBufferAggregator {
public:
    ExternalBufferAggregator();
    virtual ~ExternalBufferAggregator();

    // Adds an entry to an aggregator (false for an index out of 0..7, a released one, or no memory).
    bool insert(uint16_t orderKey, int index, const void* bytes, size_t size, bool persistent, bool wrap);
    // See InternalBufferAggregator::flatten; null for a bad or released index.
    uint8_t* flatten(int index) const;
    // Replaces all eight by empty aggregators.
    void reset();
    // Drops one aggregator (the document head after the first card, the tail after endDoc).
    void release(int index);
    // Null for a bad or released index.
    InternalBufferAggregator* get(int index) const;

private:
    std::array<std::unique_ptr<InternalBufferAggregator>, kAggregatorCount> lists_;
};

} // namespace kyvgdi
