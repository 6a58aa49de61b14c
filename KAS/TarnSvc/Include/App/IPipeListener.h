#pragma once
// One instance of the service's named pipe, with a thread of its own that connects the client and closes the
// instance. Its session reads and writes through Read and Write (one at a time, from the session's thread).
#include <cstddef>
#include <cstdint>

namespace Tarn {

// The longest message Write carries: its length is 32 bits, as the pipe's frames give it.
constexpr size_t kPipeMessageMaxBytes = 0xFFFFFFFFu;

class IPipeListener {
public:
    // Creates the pipe instance and starts the instance thread; false when the instance cannot be created
    // (bad or empty name, another process serving the name) or the thread is already running.
    virtual bool Start() = 0;
    // Asks the instance to close: a blocked Read or Write returns at once with a failure. Does not wait.
    virtual void Stop() = 0;
    // Stops the instance without the disconnection callback and joins its thread.
    virtual void Terminate() = 0;
    // Writes data as one message; true when all of it was written. A failure (client gone, time-out, stop)
    // closes the instance. Blocks up to the instance's I/O time-out.
    virtual bool Write(const char* data, uint32_t length, uint32_t* written) = 0;
    // Reads up to capacity bytes of the current message: 1 the message is complete, 0 more of the same message
    // follows, -1 failed (client gone, time-out, stop; the instance then closes). Blocks up to the I/O time-out.
    virtual int Read(char* buffer, uint32_t capacity, uint32_t* read) = 0;
    virtual ~IPipeListener() = default;
};

} // namespace Tarn
