#pragma once
// How a wizard page talks to its printer, directly or through the centre service. Order of calls: Open, any
// number of Write, Read, ReadStatus, SetTimeout, GetTimeout, then Close; the destructor closes an open layer.
// Write, Read, ReadStatus and Close fail at once (nothing sent) while the layer is not open. A layer is used by
// one thread at a time; its calls block for at most their time-out.
#include <QString>

#include <cstdint>

namespace wizard {

// Size of the raw status block ReadStatus fills.
constexpr int kRawStatusSize = 32;

class IMCommLayer {
public:
    virtual bool Open(const QString& printerName) = 0;
    virtual bool Write(const void* data, uint32_t length) = 0;
    // Reads a reply into buffer (size bytes); *count is the number of bytes put into buffer.
    virtual bool Read(void* buffer, uint32_t size, uint32_t* count) = 0;
    // Fills status (kRawStatusSize bytes) with the printer's raw status.
    virtual bool ReadStatus(uint8_t* status) = 0;
    virtual bool Close() = 0;
    virtual void SetTimeout(uint32_t ms) = 0;
    virtual uint32_t GetTimeout() const = 0;
    virtual ~IMCommLayer() = default;
};

} // namespace wizard
