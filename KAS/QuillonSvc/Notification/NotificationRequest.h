#pragma once
// How a notification record travels inside the service: a request and a table of records by reference (the
// records' layouts are common/centrepipes' NotificationRecords.h).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quillon {

constexpr size_t kNotificationRequestSize = 12;

// The 12-byte request that carries a notification between the service's own components.
struct NotificationRequest {
    int32_t kind = 0;
    uint32_t recordReference = 0;
    uint32_t recordSize = 0;

    std::vector<uint8_t> Encode() const;
    static bool Decode(const uint8_t* bytes, size_t size, NotificationRequest* request);
};

// Records travel inside the service by reference: a 32-bit reference into this process-wide table, never a
// raw address (pointers do not fit 32 bits here, and a reference read from a pipe is only a number to look up).
// Register before sending the request, release after the answer. Thread-safe.
uint32_t RegisterNotificationRecord(const std::vector<uint8_t>& record);
// Copies the record out; false when the reference is unknown.
bool CopyNotificationRecord(uint32_t reference, std::vector<uint8_t>* record);
void ReleaseNotificationRecord(uint32_t reference);

} // namespace quillon
