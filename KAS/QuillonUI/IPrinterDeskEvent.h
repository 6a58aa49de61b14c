#pragma once
// What a printer's notification client hands its printer item, on the client's pipe thread.
#include <cstddef>
#include <cstdint>

namespace quillonUI1 {

class IPrinterDeskEvent {
public:
    // A record of the centre service (size bytes, at most 668). The result is the answer the service gets:
    // 1 when the record concerned this printer and was taken, else 0.
    virtual int32_t OnNotification(const uint8_t* record, size_t size) = 0;
    virtual ~IPrinterDeskEvent() = default;
};

} // namespace quillonUI1
