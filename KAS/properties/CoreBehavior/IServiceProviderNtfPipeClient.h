#pragma once
#include <QString>

// A notification client of the host's services pipe: one subscription, then pushed notifications.
class IServiceProviderNtfPipeClient {
public:
    // Starts the worker with the subscription text (a whole behaviour message); true when the thread runs.
    // Whether the host accepts the subscription is decided later on that thread.
    virtual bool StartClient(const QString& subscription) = 0;
    // Ends the connection (the pipe end is closed at once) and collects the worker, waiting up to 15 s.
    virtual void StopClient() = 0;
    // True from the accepted subscription until the connection ends or is stopped.
    virtual bool IsClientStarted() = 0;
    virtual ~IServiceProviderNtfPipeClient() = default;
};
