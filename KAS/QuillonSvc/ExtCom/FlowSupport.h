#pragma once
// Small pieces the flows share: the little-endian integers of their pipe records, the test of an optional
// event, and the scope that lends the shared link another time-out.
#include "BidiCom/IBidiCom.h"

#include "platform/Waitable.h"

#include <cstddef>
#include <cstdint>

namespace quillon {
namespace flow {

inline int32_t GetInt(const uint8_t* bytes, size_t offset) {
    return static_cast<int32_t>(static_cast<uint32_t>(bytes[offset]) | static_cast<uint32_t>(bytes[offset + 1]) << 8 |
                                static_cast<uint32_t>(bytes[offset + 2]) << 16 |
                                static_cast<uint32_t>(bytes[offset + 3]) << 24);
}

inline void PutInt(uint8_t* bytes, size_t offset, int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    for (size_t i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

// A missing event is never signalled.
inline bool IsSignalled(platform::Waitable* event) { return event != nullptr && event->IsSignalled(); }

// Saves the shared link's time-out, sets another one and puts the saved one back on destruction.
class TimeoutScope {
public:
    TimeoutScope(IBidiCom* com, uint32_t timeoutMs) : com_(com), saved_(com->GetTimeout()) {
        com_->SetTimeout(timeoutMs);
    }
    ~TimeoutScope() { com_->SetTimeout(saved_); }
    TimeoutScope(const TimeoutScope&) = delete;
    TimeoutScope& operator=(const TimeoutScope&) = delete;

private:
    IBidiCom* com_;
    uint32_t saved_;
};

} // namespace flow
} // namespace quillon
