#pragma once
// A client of the centre service's notification pipe, running on its own thread (see KASClientManager).
#include <cstdint>

namespace Tarn {

// Reply modes and size checks of Start.
constexpr int32_t kReplyAfterEachRecord = 2;
constexpr int32_t kSizeCheckAny = 2;
constexpr int32_t kSizeCheckExact = 1;

class IKASClientManager {
public:
    // Starts the worker: it connects, announces clientKind, reads records of at most readSize bytes into
    // readBuffer (which must outlive the client) and hands each to the sink; with replyMode 2 it writes the
    // sink's reply after each record; sizeCheck 1 accepts only records of exactly readSize bytes, 2 any length,
    // anything else none. reconnectDelayMs: the pause after an ended or failed connection; it doubles with each
    // further cycle in a row that found no centre, up to 30 s, and starts again once a connection is made.
    // False when the worker already runs.
    virtual bool Start(int32_t clientKind, int32_t reconnectDelayMs, int32_t replyMode, int32_t sizeCheck,
                       uint8_t* readBuffer, int32_t readSize) = 0;
    // Stops the worker and waits for it (the shutdown time-out; 0 without limit). Any thread but the worker.
    virtual void Stop() = 0;
    virtual ~IKASClientManager() = default;
};

} // namespace Tarn
