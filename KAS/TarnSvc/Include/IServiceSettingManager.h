#pragma once
// The service-wide manager of setting sessions (reading and writing printer settings through the settings library), published in the context registry while the service runs.
// Created by its factory with the configuration lists, made ready by Initialize, deleted by the service
// application. Requests reach it from several threads; it serialises them itself.
namespace Tarn {

class IServiceSettingManager {
public:
    virtual ~IServiceSettingManager() = default;
    // Makes the manager ready; false when it cannot serve (the service does not start then).
    virtual bool Initialize() = 0;
};

} // namespace Tarn
