#pragma once
// A dialog configuration for the benches: the program's folder (none when empty) and process id as given, no
// settings, and nothing is kept.
#include "IAppConfigManager.h"

#include <QString>

#include <string>

namespace kyvbench {

class FolderConfig : public IAppConfigManager {
public:
    explicit FolderConfig(const std::string& folder = std::string(), const QString& processId = QString())
        : folder_(folder.empty() ? QString() : QString::fromStdString(folder) + "/"), processId_(processId) {}
    bool Initialize() override { return true; }
    QString GetAppDirPath() override { return folder_; }
    QString GetProcessId() override { return processId_; }
    QString GetConfigValue(const QString&) override { return QString(); }
    void SetConfigValue(const QString&, const QString&) override {}
    QString GetParamValue(const QString&) override { return QString(); }
    void SetParamValue(const QString&, const QString&) override {}
    void ReadLanguage() override {}
    void SaveLanguage() override {}

private:
    QString folder_;
    QString processId_;
};

} // namespace kyvbench
