#pragma once
#include <cstdint>
#include <vector>

namespace quillon {

// Sends one record to one notification client (built for one send, then deleted).
class IGloNotExtComSupervisor {
public:
    // 1 when the client took the record, 0 when nothing was sent or it failed. Blocks at most about 20 s.
    virtual int SendNotification(const std::vector<uint8_t>& record) = 0;
    virtual ~IGloNotExtComSupervisor() = default;
};

} // namespace quillon
