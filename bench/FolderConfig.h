#pragma once
// A dialog configuration for the benches that load a model from a folder of their own: the folder is the
// program's, and nothing is kept.
#include "IAppConfigManager.h"

#include <QString>

#include <string>

namespace kyvbench {

class FolderConfig : public IAppConfigManager {
public:
    explicit FolderConfig(const std::string& folder) : folder_(QString::fromStdString(folder) + "/") {}
    bool Initialize() override { return true; }
    QString GetAppDirPath() override { return folder_; }
    QString GetProcessId() override { return QString(); }
    QString GetConfigValue(const QString&) override { return QString(); }
    void SetConfigValue(const QString&, const QString&) override {}
    QString GetParamValue(const QString&) override { return QString(); }
    void SetParamValue(const QString&, const QString&) override {}
    void ReadLanguage() override {}
    void SaveLanguage() override {}

private:
    QString folder_;
};

} // namespace kyvbench
