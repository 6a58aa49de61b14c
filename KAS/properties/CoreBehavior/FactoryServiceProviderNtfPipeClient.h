#pragma once
#include <memory>
#include <string>

class ITransversalServicesProvider;
class IServiceProviderNtfPipeClient;
class IServiceProviderNtfPipeClientEvent;

class FactoryServiceProviderNtfPipeClient {
public:
    // A new notification client for the pipe (wide name "\\.\pipe\..."), or null when the name is longer than
    // 511 units or memory runs out. The caller owns it.
    static std::unique_ptr<IServiceProviderNtfPipeClient>
    Build(ITransversalServicesProvider* host, IServiceProviderNtfPipeClientEvent* sink, const std::u16string& pipeName);
};
