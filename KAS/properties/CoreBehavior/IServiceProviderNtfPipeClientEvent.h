#pragma once
#include <QStringList>

// What a notification client hands its owner: the values of one pushed notification, on the client's
// worker thread. The list belongs to the client and is valid only during the call.
class IServiceProviderNtfPipeClientEvent {
public:
    virtual void OnProcessingData(QStringList* values) = 0;
    virtual ~IServiceProviderNtfPipeClientEvent() = default;
};
