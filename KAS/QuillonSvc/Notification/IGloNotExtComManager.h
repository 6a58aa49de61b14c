#pragma once
#include <cstdint>

namespace quillon {

// The notification pipe server: "\\.\pipe\QUILLON_NOTIFICATION" + "AppUniqueID".
class IGloNotExtComManager {
public:
    // Starts the first pipe instance and the clean-up worker; 1 on success, 0 when already running or failed.
    virtual int Initialize() = 0;
    // Sends the record named by the 12-byte request (client kind, record reference, record size; little-endian)
    // to every connected client of that kind. 1 when at least one client took it. Blocks while it writes
    // (each write and acknowledgement at most about 10 s). Thread-safe.
    virtual int SendNotification(int32_t kind, const uint8_t* request, int requestSize) = 0;

    virtual ~IGloNotExtComManager() = default;
};

} // namespace quillon
