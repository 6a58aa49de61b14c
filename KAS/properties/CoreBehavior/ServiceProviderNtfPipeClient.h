#pragma once
// The notification client of the properties host's services pipe: opens the pipe (up to 18 pauses of 500 ms
// when it is missing, each failure logged with its code), writes the client type 2, sends the subscription
// and reads its answer, then waits for pushed notifications until it is stopped or the pipe breaks. Each push
// is Base64 of the UTF-8 text of the values joined with ";"; the client hands the values, split at every ";"
// with empty parts kept, to its event sink. There is no reconnection: the owner stops and starts it again.
//
// Threads: StartClient, StopClient and the destructor on the owner's thread; the connection and the sink's
// OnProcessingData on the worker. A stop ends every wait of the connection at once.
#include "../Shared/GenericThreadManager.h"
#include "IServiceProviderNtfPipeClient.h"

#include <QString>
#include <atomic>
#include <string>

class ITransversalServicesProvider;
class IServiceProviderNtfPipeClientEvent;

class ServiceProviderNtfPipeClient : public IServiceProviderNtfPipeClient, public GenericThreadManager {
public:
    static constexpr size_t kMaxPipeNameUnits = 511;

    ServiceProviderNtfPipeClient(ITransversalServicesProvider* host, IServiceProviderNtfPipeClientEvent* sink,
                                 const std::u16string& pipeName);
    ~ServiceProviderNtfPipeClient() override;

    bool StartClient(const QString& subscription) override;
    void StopClient() override;
    bool IsClientStarted() override;

    void Run() override;

private:
    void ManageCommunication();
    void LogOpenFailure(int code, uint32_t error);

    ITransversalServicesProvider* host_;
    char16_t pipeName_[kMaxPipeNameUnits + 1];
    IServiceProviderNtfPipeClientEvent* sink_;
    QString subscription_;
    std::atomic<bool> stopped_{true};
};
