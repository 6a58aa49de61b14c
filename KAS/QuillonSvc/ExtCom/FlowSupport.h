#pragma once
// Small pieces the flows share: the test of an optional event, and the scope that lends the shared link another
// time-out. (The records' fields are read and written with centrepipes/LittleEndian.h.)
#include "BidiCom/IBidiCom.h"

#include "platform/Waitable.h"

#include <cstddef>
#include <cstdint>

namespace quillon {
namespace flow {

// A missing event is never signalled.
inline bool IsSignalled(platform::Waitable* event) {
    return event != nullptr && event->IsSignalled();
}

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
