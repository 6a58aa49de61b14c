#pragma once
// A card buffer: the bytes of one card gathered in memory and handed to a write function by flush.
#include "infra/WriteFunction.h"

#include <cstddef>

namespace kyvgdi {

class IOutputWriter {
public:
    // Hands the used bytes to the write function; true when it took all of them. The buffer is kept, so n
    // flushes send the same bytes n times (copies of a card). False with no function, no buffer or no bytes.
    virtual bool flush(void* handle) = 0;
    // Appends size bytes; returns size, or 0 (nothing appended) without a function or buffer or when they
    // do not fit the capacity.
    virtual size_t write(void* handle, const void* data, size_t size) = 0;
    // Allocates the buffer when none exists yet; true when a buffer exists afterwards.
    virtual bool allocate(size_t size) = 0;
    virtual size_t getCapacity() const = 0;
    virtual bool setWriteFunction(WriteFunction function) = 0;
    virtual WriteFunction getWriteFunction() const = 0;
    // Zeroes the used bytes (the used count is kept: a writer serves one card).
    virtual void clear() = 0;
    virtual ~IOutputWriter() = default;
};

} // namespace kyvgdi
