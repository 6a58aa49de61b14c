#pragma once

namespace quillon {

// Owner of a pipe client: called on the client's thread for every 4-byte message that arrives.
class IPipeClientEvent {
public:
    virtual void OnMessageReceived() = 0;

    virtual ~IPipeClientEvent() = default;
};

} // namespace quillon
