#pragma once
// The sink of a notification-pipe client (KASClientManager): called on the client's thread.
#include <cstdint>

namespace Tarn {

class IKASClientManagerEvent {
public:
    // After each accepted record, while it is still in the client's read buffer. The sink may point *reply at
    // bytes (and set *replySize) that the client writes back when it is configured to reply; they must stay
    // valid until the next record.
    virtual void OnProcessingData(const uint8_t** reply, int32_t* replySize) = 0;
    // The pipe could not be opened, or not switched to message mode; the client tries again later.
    virtual void OnNoConnection() = 0;
    virtual ~IKASClientManagerEvent() = default;
};

} // namespace Tarn
