#pragma once
#include <memory>
#include <string>

class ITransversalServicesProvider;
class IServiceProviderPipeClient;
class IServiceProviderPipeClientEvent;

class FactoryServiceProviderPipeClient {
public:
    // A new request client for the pipe (wide name "\\.\pipe\..."), or null when the name is longer than 511
    // units or memory runs out. The caller owns it.
    static std::unique_ptr<IServiceProviderPipeClient>
    Build(ITransversalServicesProvider* host, IServiceProviderPipeClientEvent* sink, const std::u16string& pipeName);
};
