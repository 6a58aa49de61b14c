/*
 * Keeps a slot's command blocks as a singly linked list that is sorted while it is filled, so a
 * reader just walks it from the head. A node is filled completely before it is linked in, so a
 * failed add leaves the list and the total as they were.
 */
#include "kyvprn/processor/raw/InternalBufferAggregator.h"

#include "kyvprn/processor/raw/Allocator.h"

#include <cstring>
#include <new>

namespace kyvprn {
namespace processor {
namespace raw {
namespace {
constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kCarriageReturn = 0x0D;
} // namespace

InternalBufferAggregator::~InternalBufferAggregator() {
    while (head_ != nullptr) {
        AggregatorNode* next = head_->next;
        Allocator::dealloc(head_->data);
        delete head_;
        head_ = next;
    }
}

bool InternalBufferAggregator::add(const uint8_t* data, uint32_t length, int32_t order, int32_t flag, bool escape) {
    // Cut to the low 16 bits: 65537 sorts as 1, and -1 as 65535, the front end of the list.
    const auto order16 = static_cast<uint16_t>(order);
    // Null data is accepted with length 0. The limit on framed data keeps length + 2 from wrapping
    // round.
    if ((data == nullptr && length != 0) || (escape && length > UINT32_MAX - 2)) {
        return false;
    }
    auto* node = new (std::nothrow) AggregatorNode();
    if (node == nullptr) {
        return false;
    }
    const uint32_t stored = escape ? length + 2 : length;
    node->data = static_cast<uint8_t*>(Allocator::alloc(stored));
    Allocator::trace(
        u"[RAWPROCESSOR] [InternalBufferAggregator::add] [MEM] [ALLOC - NEW AggregatorNode \tPTR: %lx]\r\n", node);
    if (node->data == nullptr) {
        Allocator::trace(u"[RAWPROCESSOR] [InternalBufferAggregator::add] [AggregatorNode FREE - \tPTR: %lx]\r\n",
                         node);
        delete node;
        return false;
    }
    uint8_t* out = node->data;
    if (escape) {
        *out++ = kEscape;
    }
    if (length != 0) {
        std::memcpy(out, data, length);
    }
    if (escape) {
        out[length] = kCarriageReturn;
    }
    node->length = stored;
    node->order = order16;
    node->flag = flag;
    // Before the first entry whose order is not greater: descending, the newest first among equals.
    AggregatorNode** link = &head_;
    while (*link != nullptr && (*link)->order > order16) {
        link = &(*link)->next;
    }
    // link refers to head_ or to a node's next, so insertion at the front needs no case of its
    // own.
    node->next = *link;
    *link = node;
    total_ += stored;
    return true;
}

} // namespace raw
} // namespace processor
} // namespace kyvprn
