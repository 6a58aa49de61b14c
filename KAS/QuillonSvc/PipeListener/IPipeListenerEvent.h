#pragma once

namespace quillon {

class IPipeListener;

// Callbacks of a pipe listener's owner; they run on the listener's thread, which the owner must never
// terminate or delete from inside a callback.
class IPipeListenerEvent {
public:
    virtual void OnClientConnected(IPipeListener* listener) = 0;
    virtual void OnClientDisconnected(IPipeListener* listener) = 0;
    virtual void OnClientTypeReceived(IPipeListener* listener) = 0;

    virtual ~IPipeListenerEvent() = default;
};

} // namespace quillon
