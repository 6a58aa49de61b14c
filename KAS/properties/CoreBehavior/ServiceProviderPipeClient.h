#pragma once
// The request client of the properties host's services pipe: opens the pipe (ten attempts over about 4.5 s
// when it is missing), writes the client type 1, sends one request in frames, reads the answer and closes
// the pipe, all on its worker thread; then it tells its event sink. Built for one exchange: built, started
// once, collected with StopClient and deleted.
//
// Threads: StartClient, StopClient and the destructor run on the owner's thread; the exchange and the sink's
// OnProcessingData on the worker. The destructor collects the worker before it frees anything.
#include "../Shared/GenericThreadManager.h"
#include "IServiceProviderPipeClient.h"

#include <atomic>
#include <string>

class ITransversalServicesProvider;
class IServiceProviderPipeClientEvent;

class ServiceProviderPipeClient : public IServiceProviderPipeClient, public GenericThreadManager {
public:
    // The longest pipe name the client holds, in UTF-16 units.
    static constexpr size_t kMaxPipeNameUnits = 511;

    // host (for the logger) and sink may be null; pipeName is at most kMaxPipeNameUnits units (the factory
    // refuses longer names).
    ServiceProviderPipeClient(ITransversalServicesProvider* host, IServiceProviderPipeClientEvent* sink,
                              const std::u16string& pipeName);
    // Collects the worker, then tells the sink once more.
    ~ServiceProviderPipeClient() override;

    bool StartClient(const uint8_t* request, uint32_t requestLength, std::vector<uint8_t>* answer,
                     uint32_t* answerLength, bool* result) override;
    void StopClient() override;
    bool IsClientStarted() override;

    void Run() override;

private:
    bool ManageCommunication();

    ITransversalServicesProvider* host_;
    char16_t pipeName_[kMaxPipeNameUnits + 1];
    IServiceProviderPipeClientEvent* sink_;
    const uint8_t* request_ = nullptr;
    uint32_t requestLength_ = 0;
    std::vector<uint8_t>* answer_ = nullptr;
    uint32_t* answerLength_ = nullptr;
    bool* result_ = nullptr;
    std::atomic<bool> stopped_{true};
};
