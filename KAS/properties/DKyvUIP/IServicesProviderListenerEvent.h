#pragma once
// What a services-pipe listener tells its owner, on the listener's own thread.
class IServicesProviderListener;

class IServicesProviderListenerEvent {
public:
    // A client took the listener's instance (the owner starts the next instance here).
    virtual bool OnConnecting(IServicesProviderListener* listener) = 0;
    // The instance has been closed, whatever the reason, unless the listener was terminated. The listener's
    // thread touches nothing of the listener after this returns; the owner must not delete it on this thread.
    virtual void OnDisconnecting(IServicesProviderListener* listener) = 0;
    // The client's type code has arrived.
    virtual void OnGettingClientType(IServicesProviderListener* listener) = 0;
    virtual ~IServicesProviderListenerEvent() = default;
};
