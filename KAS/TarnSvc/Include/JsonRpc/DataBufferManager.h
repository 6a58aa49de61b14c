#pragma once
// The request buffer of a transport session: one byte string that only grows (see IDataBufferManager).
#include "IDataBufferManager.h"

namespace Tarn {

class DataBufferManager : public IDataBufferManager {
public:
    void Append(const char* bytes, size_t length) override { buffer_.append(bytes, length); }
    const std::string& GetBuffer() const override { return buffer_; }
    // Empties the buffer for the next request and keeps its memory.
    void Clear() { buffer_.clear(); }

private:
    std::string buffer_;
};

} // namespace Tarn
