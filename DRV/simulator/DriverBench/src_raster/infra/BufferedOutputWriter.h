#pragma once
// The card buffer of IOutputWriter on the engine's private heap. Not thread-safe (one engine thread).
#include "infra/IOutputWriter.h"

#include <cstdint>

namespace kyvgdi {

class BufferedOutputWriter : public IOutputWriter {
public:
    // Allocates capacity bytes at once; when that fails the writer stays usable with no buffer (every write
    // then fails).
    explicit BufferedOutputWriter(size_t capacity);
    ~BufferedOutputWriter() override;
    BufferedOutputWriter(const BufferedOutputWriter&) = delete;
    BufferedOutputWriter& operator=(const BufferedOutputWriter&) = delete;

    bool flush(void* handle) override;
    size_t write(void* handle, const void* data, size_t size) override;
    bool allocate(size_t size) override;
    size_t getCapacity() const override { return capacity_; }
    bool setWriteFunction(WriteFunction function) override;
    WriteFunction getWriteFunction() const override { return function_; }
    void clear() override;

    size_t getUsed() const { return used_; }
    const uint8_t* data() const { return buffer_; }

private:
    uint8_t* buffer_ = nullptr;
    size_t capacity_ = 0;
    size_t used_ = 0;
    WriteFunction function_;
};

} // namespace kyvgdi
