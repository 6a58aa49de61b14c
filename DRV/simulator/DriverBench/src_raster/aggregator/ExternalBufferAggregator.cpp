/*
 * Routes entries to eight separate command lists by index. Access goes through get, whose null for
 * a bad or released index makes insert return false and flatten return null.
 */
#include "aggregator/ExternalBufferAggregator.h"

#include "infra/Trace.h"

namespace kyvgdi {

ExternalBufferAggregator::ExternalBufferAggregator() {
    trace("[KYVERN UNIDRIVER][Object LifeLine] +ExternalBufferAggregator (%lx)\r\n", this);
    // Fills the array, whose pointers start out null, so every index is usable from the start.
    reset();
}

ExternalBufferAggregator::~ExternalBufferAggregator() {
    trace("[KYVERN UNIDRIVER][Object LifeLine] -ExternalBufferAggregator (%lx)\r\n", this);
}

InternalBufferAggregator* ExternalBufferAggregator::get(int index) const {
    if (index < 0 || index >= kAggregatorCount) {
        return nullptr;
    }
    return lists_[index].get();
}

bool ExternalBufferAggregator::insert(uint16_t orderKey, int index, const void* bytes, size_t size, bool persistent,
                                      bool wrap) {
    InternalBufferAggregator* list = get(index);
    return list != nullptr && list->insert(orderKey, bytes, size, persistent, wrap);
}

uint8_t* ExternalBufferAggregator::flatten(int index) const {
    InternalBufferAggregator* list = get(index);
    return list != nullptr ? list->flatten() : nullptr;
}

// Also brings back released lists. Pointers obtained from get before this call are left dangling.
void ExternalBufferAggregator::reset() {
    for (auto& list : lists_) {
        list = std::make_unique<InternalBufferAggregator>();
    }
}

// The slot stays null, and its index refuses entries, until the next reset.
void ExternalBufferAggregator::release(int index) {
    if (index >= 0 && index < kAggregatorCount) {
        lists_[index].reset();
    }
}

} // namespace kyvgdi
