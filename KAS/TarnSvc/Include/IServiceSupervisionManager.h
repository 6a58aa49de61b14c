#pragma once
// The service-wide manager of printer supervision (the printer list and the state and events of each printer), published in the context registry while the service runs.
// Created by its factory with the configuration lists, made ready by Initialize, deleted by the service
// application. Requests reach it from several threads; it serialises them itself.
namespace Tarn {

class IServiceSupervisionManager {
public:
    virtual ~IServiceSupervisionManager() = default;
    // Makes the manager ready; false when it cannot serve (the service does not start then).
    virtual bool Initialize() = 0;
};

} // namespace Tarn
