#pragma once
// An ordered list of printer command blocks that conversion steps queue for one place of the job (a slot).
// Entries run by descending order; a new entry goes before the entries of the same order. Each entry owns a
// copy of its bytes, taken from the processor's private heap and given back by the destructor.
#include <cstdint>

namespace kyvprn {
namespace processor {
namespace raw {

struct AggregatorNode {
    uint8_t* data = nullptr;
    uint32_t length = 0;
    uint16_t order = 0;
    AggregatorNode* next = nullptr;
    int32_t flag = 0; // passed through to the consumer of the list
};

class InternalBufferAggregator {
public:
    InternalBufferAggregator() = default;
    ~InternalBufferAggregator();
    InternalBufferAggregator(const InternalBufferAggregator&) = delete;
    InternalBufferAggregator& operator=(const InternalBufferAggregator&) = delete;

    // Copies length bytes of data (framed as ESC, the bytes, CR with escape). order counts as 16 bits. False
    // when memory runs out (nothing is queued then).
    bool add(const uint8_t* data, uint32_t length, int32_t order, int32_t flag, bool escape);

    const AggregatorNode* head() const { return head_; }
    uint32_t total() const { return total_; }

private:
    AggregatorNode* head_ = nullptr;
    uint32_t total_ = 0;
};

// The nine slots of a conversion: 0 unused by the steps, 1 card head, 2 card tail, 3 front head, 4 front tail,
// 5 back head, 6 back tail, 7 document head, 8 document tail.
constexpr int kAggregatorSlots = 9;

} // namespace raw
} // namespace processor
} // namespace kyvprn
