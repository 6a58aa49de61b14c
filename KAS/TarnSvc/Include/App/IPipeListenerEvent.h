#pragma once
// What a pipe instance reports to its server, on the instance's thread.
namespace Tarn {

class IPipeListener;

class IPipeListenerEvent {
public:
    // A client took the instance: the server starts the next listening instance.
    virtual bool OnClientConnected(IPipeListener* instance) = 0;
    // The instance closed (its client went, a read or write failed, it was stopped): the server deletes its
    // session and disposes of the instance. Not called after Terminate.
    virtual void OnClientDisconnected(IPipeListener* instance) = 0;
    // After OnClientConnected: the server creates and starts the instance's session.
    virtual void OnClientSessionStart(IPipeListener* instance) = 0;
    virtual ~IPipeListenerEvent() = default;
};

} // namespace Tarn
