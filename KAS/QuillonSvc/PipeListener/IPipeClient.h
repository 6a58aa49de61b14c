#pragma once

namespace quillon {

// A connection to one of the service's own pipes, kept alive on its own thread.
class IPipeClient {
public:
    // Starts the connection thread; 1 when started.
    virtual int Start() = 0;
    // Stops the thread, waiting at most 15000 ms.
    virtual void Stop() = 0;

    virtual ~IPipeClient() = default;
};

} // namespace quillon
