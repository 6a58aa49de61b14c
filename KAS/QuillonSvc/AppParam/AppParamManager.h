#pragma once
// Turns the settings map of "QuillonSvc.dat" into the AppParam record: each key by its rule (see the .cpp),
// then the registry tuning values under HKEY_LOCAL_MACHINE\<AppRegPath>.
#include "AppParam/IAppParamManager.h"
#include "Logger/ILogger.h"

namespace quillon {

class AppParamManager : public IAppParamManager {
public:
    // The record starts with its defaults. logger may be null.
    explicit AppParamManager(ILogger* logger);
    ~AppParamManager() override;
    AppParamManager(const AppParamManager&) = delete;
    AppParamManager& operator=(const AppParamManager&) = delete;

    bool Initialize(const utility::DataMapW& settings) override;
    AppParam GetAppParam() const override;
    AppTuning GetTuning() const override;

private:
    void ReadSettingsFile(const utility::DataMapW& settings);
    void ReadDrivers(const utility::DataMapW& settings);
    void ReadRegistryValues();

    int32_t initialized_ = 0;
    ILogger* logger_;
    AppParam param_;
};

} // namespace quillon
