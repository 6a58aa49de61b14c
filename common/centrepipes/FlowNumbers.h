#pragma once
// The flow numbers a client writes first (4 bytes, little-endian) after connecting to one of the centre's
// pipes; the number chooses what the connection then carries.
#include <cstdint>

namespace centrepipes {

// Broker pipe: the print job's language monitor (24-byte LMComMessage records).
constexpr int32_t kFlowLanguageMonitor = 1;
// Broker pipe: the SDK clients (1184-byte SDKComMessage records).
constexpr int32_t kFlowSdk = 2;
// Internal listener pipe: a notification to hand on to the notification clients.
constexpr int32_t kFlowLns = 3;
// Software-update control pipe (12-byte SwUpdControlRecord records).
constexpr int32_t kFlowUpdateControl = 6;

} // namespace centrepipes
