#pragma once
// One device's client of the centre's notification pipe (client kind 2026), and the button events that answer
// the device's pending printer event.
#include <cstdint>
#include <string>

namespace Tarn {

// Button codes of printer events.
constexpr int32_t kButtonOk = 13;
constexpr int32_t kButtonCancel = 16;
constexpr int32_t kButtonRetry = 19;
constexpr int32_t kButtonNone = -1;

class IDeviceNotificationManager {
public:
    // Starts the client; false when already started or the client cannot start.
    virtual bool Initialize() = 0;
    // Sets the named event "Global\SMB1", "Global\SMB2" or "Global\SMB3" (code 13, 16 or 19) followed by the
    // printer ID, which the centre waits on while the printer's event is pending. False when not running or for
    // another code. The caller's thread; no lock.
    virtual bool RaiseDeviceEvent(const std::string& printerId, int32_t buttonCode) = 0;
    virtual ~IDeviceNotificationManager() = default;
};

} // namespace Tarn
