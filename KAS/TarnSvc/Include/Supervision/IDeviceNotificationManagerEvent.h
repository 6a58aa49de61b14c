#pragma once
// The owner of a device's notification client (the device item): gets every kind-2026 record.
#include <cstddef>
#include <cstdint>

namespace Tarn {

class IDeviceNotificationManagerEvent {
public:
    // On the client's thread, for each record (size bytes as read, at most 668). Must set *acknowledgement:
    // 1 when the record concerned this device and was taken, else 0; it is written back to the centre.
    virtual void OnUpdateData(const uint8_t* record, size_t size, int32_t* acknowledgement) = 0;
    virtual ~IDeviceNotificationManagerEvent() = default;
};

} // namespace Tarn
