/*
 * Collects output in one fixed-size block and hands it to the write function in a single call.
 * write appends at used_, and flush passes on the first used_ bytes. Both need a buffer and a
 * write function, so setWriteFunction has to come before the first write.
 */
#include "infra/BufferedOutputWriter.h"

#include "infra/Allocator.h"
#include "infra/Trace.h"

#include <cstring>

namespace kyvgdi {

BufferedOutputWriter::BufferedOutputWriter(size_t capacity) : capacity_(capacity) {
    trace("[KYVERN UNIDRIVER][Object LifeLine] +BufferedOutputWriter (%lx)\r\n", this);
    buffer_ = static_cast<uint8_t*>(Allocator::alloc(capacity));
    if (buffer_ == nullptr) {
        trace("[KYVERN UNIDRIVER][BufferedOutputWriter::BufferedOutputWriter] Constructor failed\tPTR: %lx  sz : "
              "%lu\r\n",
              this, capacity);
    }
}

BufferedOutputWriter::~BufferedOutputWriter() {
    Allocator::desalloc(buffer_);
    trace("[KYVERN UNIDRIVER][Object LifeLine] -BufferedOutputWriter (%lx)\r\n", this);
}

// True only when the function reports exactly used_ bytes written; having nothing to send counts
// as false.
bool BufferedOutputWriter::flush(void* handle) {
    if (!function_ || buffer_ == nullptr || used_ == 0) {
        return false;
    }
    return function_(handle, buffer_, used_) == used_;
}

size_t BufferedOutputWriter::write(void*, const void* data, size_t size) {
    // used_ never exceeds capacity_, so the subtraction cannot wrap, whereas used_ + size could. A
    // write is all or nothing: with capacity 100 and 90 used, 11 bytes are refused and 10 fit.
    if (!function_ || buffer_ == nullptr || data == nullptr || size > capacity_ - used_) {
        trace("[KYVERN UNIDRIVER][BufferedOutputWriter::write] ERROR - writer:%lx | buffer:%lx | current size:%ld | "
              "size to add:%ld | max size: %ld (%d:%S)\r\n",
              function_ ? 1 : 0, buffer_, used_, size, capacity_, __LINE__, __FILE__);
        return 0;
    }
    std::memcpy(buffer_ + used_, data, size);
    used_ += size;
    return size;
}

// Makes up for a failed allocation in the constructor. When a buffer exists, size is ignored and
// the capacity stays.
bool BufferedOutputWriter::allocate(size_t size) {
    if (buffer_ == nullptr) {
        capacity_ = size;
        buffer_ = static_cast<uint8_t*>(Allocator::alloc(size));
    }
    return buffer_ != nullptr;
}

bool BufferedOutputWriter::setWriteFunction(WriteFunction function) {
    function_ = std::move(function);
    return true;
}

void BufferedOutputWriter::clear() {
    if (buffer_ != nullptr) {
        std::memset(buffer_, 0, used_);
    }
}

} // namespace kyvgdi
