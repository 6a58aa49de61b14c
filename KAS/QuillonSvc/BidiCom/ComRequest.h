#pragma once
// One printer operation's (or one client session's) request record: what the caller asks of IBidiCom and what
// it got. Created and owned by the caller, passed by pointer; IBidiCom never keeps it.
#include <cstdint>

namespace platform {
class Waitable;
}

namespace quillon {

class ILogger;

// Results of the last operation, in ComRequest::error.
constexpr int32_t kComErrorNone = 0;
constexpr int32_t kComErrorFailed = 1;
constexpr int32_t kComErrorSessionNotFree = 10;
constexpr int32_t kComErrorSessionLost = 13;

// The printer's session numbers: 0 free, 1 left alone, 2 the spooler's print job, 3 to 65535 client sessions.
constexpr int32_t kSessionNone = -1;
constexpr int32_t kSessionFree = 0;
constexpr int32_t kSessionReserved = 1;
constexpr int32_t kSessionSpoolerJob = 2;
constexpr int32_t kSessionFirstClient = 3;
constexpr int32_t kSessionLastClient = 65535;

struct ComRequest {
    explicit ComRequest(ILogger* requestLogger = nullptr) : logger(requestLogger) {}

    ILogger* logger;                // the caller's debug logger, may be null
    int32_t session = kSessionNone; // set by Open, back to -1 by Close
    int64_t sessionTimeout = 0;     // milliseconds: a client session older than this may be freed; 0 = never
    uint32_t spoolerJob = 0;        // 1: a print job of the spooler, which uses session 2
    uint32_t withSession = 1;       // 1: Open takes a printer session; 0: plain link
    platform::Waitable* const* stopEvents = nullptr; // signalling one ends a wait in progress; not owned
    int32_t stopEventCount = 0;
    int32_t error = kComErrorNone; // 0 passed, 1 failed, 10 session not free, 13 session lost
    // The broker client's process the operation is made for (0: the service itself). A session opened for a
    // client process is given back to the printer once that process has ended.
    uint32_t clientProcess = 0;
};

} // namespace quillon
