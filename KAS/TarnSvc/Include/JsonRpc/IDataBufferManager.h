#pragma once
// The bytes of one request as a transport session receives them piece by piece. Used by one thread.
#include <cstddef>
#include <string>

namespace Tarn {

class IDataBufferManager {
public:
    virtual ~IDataBufferManager() = default;
    // Appends length bytes (exactly as received, no terminator).
    virtual void Append(const char* bytes, size_t length) = 0;
    // The bytes so far; the reference is valid while the buffer lives.
    virtual const std::string& GetBuffer() const = 0;
};

} // namespace Tarn
