#pragma once
// What a client supervisor asks of its owner, on the supervisor's thread.
#include <QString>

class IServicesProviderListener;

class IServicesProviderClientSupervisorEvent {
public:
    // One complete request text. True: answer (empty on entry) is to be sent back; false: the request
    // failed and nothing is sent. The owner may change request.
    virtual bool OnServiceRequestDispatching(IServicesProviderListener* listener, QString& request,
                                             QString& answer) = 0;
    virtual ~IServicesProviderClientSupervisorEvent() = default;
};
