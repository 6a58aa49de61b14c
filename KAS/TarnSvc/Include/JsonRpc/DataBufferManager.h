#pragma once
// The request buffer of a transport session: one byte string that only grows while a request is received (see
// IDataBufferManager); a session that reuses it for its next request clears it, with a new scan of it.
#include "IDataBufferManager.h"

namespace Tarn {

class DataBufferManager : public IDataBufferManager {
public:
    void Append(const char* bytes, size_t length) override { buffer_.append(bytes, length); }
    const std::string& GetBuffer() const override { return buffer_; }
    // Empties the buffer for the next request and keeps its memory. A scan of the buffer that remembers where it
    // stopped is to be made anew.
    void Clear() { buffer_.clear(); }

private:
    std::string buffer_;
};

} // namespace Tarn
