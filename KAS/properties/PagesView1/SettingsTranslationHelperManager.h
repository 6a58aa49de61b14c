#pragma once
// The translation file of a printer model in memory: mapping name -> (setting value -> translation fields
// separated by ";"). Read once by Initialize, then only looked up.
#include "ISettingsTranslationHelperManager.h"

#include <QMap>

#include <memory>

namespace quillonUI1 {
class ILogger;
}

class SettingsTranslationHelperManager : public ISettingsTranslationHelperManager {
public:
    // logger may be null (no log lines); it must outlive the helper.
    SettingsTranslationHelperManager(quillonUI1::ILogger* logger, const QString& filePath);
    ~SettingsTranslationHelperManager() override;
    SettingsTranslationHelperManager(const SettingsTranslationHelperManager&) = delete;
    SettingsTranslationHelperManager& operator=(const SettingsTranslationHelperManager&) = delete;

    bool Initialize() override;
    QString GetTranslation(const QString& mappingName, const QString& value, int index) override;

private:
    int state_ = 0;
    quillonUI1::ILogger* logger_;
    QString filePath_;
    QMap<QString, QMap<QString, QString>*> mappings_;
};

class FactorySettingsTranslationHelperManager {
public:
    // A new helper, not yet initialised; null when memory runs out.
    static std::unique_ptr<SettingsTranslationHelperManager> Build(quillonUI1::ILogger* logger,
                                                                   const QString& filePath);
};
