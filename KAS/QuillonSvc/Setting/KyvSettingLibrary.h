#pragma once
// The settings library of the service: the KyvSetting C interface. Handles are made without a printer link
// (the service's printer connectors go through its own sessions).
#include "Setting/ISettingLibrary.h"

namespace quillon {

class KyvSettingLibrary : public ISettingLibrary {
public:
    void* Create(const std::string& connectorsDescription, const std::u16string& printerName,
                 const std::u16string& modelName, const std::u16string& modelPath) override;
    void Delete(void* handle) override;
    void SelectWriter(void* handle, const std::string& connector) override;
    void SelectReader(void* handle, const std::string& connector) override;
    bool Pull(void* handle) override;
    bool PushValue(void* handle, const std::string& key) override;
    bool ContainsKey(void* handle, const std::string& key) override;
    bool IsEnable(void* handle, const std::string& key) override;
    bool GetValue(void* handle, const std::string& key, std::string* value) override;
    bool SetValue(void* handle, const std::string& key, const std::string& value) override;
};

} // namespace quillon
