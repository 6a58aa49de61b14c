#pragma once
#include <cstdint>

namespace quillon {

// GetClientUserId when no client is connected or its credentials could not be read.
constexpr uint32_t kNoClientUser = 0xFFFFFFFFu;

// One server instance of a message-mode pipe serving one client (see PipeListener).
class IPipeListener {
public:
    // Starts the listener thread; 1 when started, 0 when already started or the thread failed.
    virtual int Start() = 0;
    // Asks the listener to end its connection; does not wait. Safe from any thread.
    virtual void Stop() = 0;
    // Ends the connection and waits (at most 15000 ms) for the thread; no disconnection is reported.
    // Never call it from the listener's own thread.
    virtual void Terminate() = 0;
    // Blocks until the listener thread wrote exactly size bytes (1) or failed/stopped (0, *written 0).
    // One outstanding Write or Read per listener.
    virtual int Write(const void* data, int size, int* written) = 0;
    // Blocks until exactly size bytes of one message arrived (1) or it failed/stopped (0, *read 0).
    virtual int Read(void* buffer, int size, int* read) = 0;
    // The first 4-byte value the client sent (0 before it arrived).
    virtual int GetClientType() const = 0;
    // Process id of the connected client (0 when none). Lets an owner restrict who may talk on its pipe.
    virtual uint32_t GetClientProcessId() const = 0;
    // User id of the connected client, taken from the connection when it arrived (kNoClientUser when none).
    virtual uint32_t GetClientUserId() const = 0;

    virtual ~IPipeListener() = default;
};

} // namespace quillon
