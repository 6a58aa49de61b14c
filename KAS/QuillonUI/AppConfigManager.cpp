/*
 * Wraps a qtkit::AppConfig, which does the file and settings work, and adds the "ShowFrame"
 * parameter to the language that the config handles itself. Reading and saving both call the
 * config's language method first and then treat "ShowFrame" under its own application name.
 */
#include "AppConfigManager.h"

#include "../properties/Host/ConfigFunctions.h"
#include "../properties/Include/ILogger.h"

#include <new>

namespace quillonUI1 {

namespace {
const QString kShowFrame = QStringLiteral("ShowFrame");
const QString kShowFrameApplication = QStringLiteral("QuillonUI");
} // namespace

std::unique_ptr<::IAppConfigManager> FactoryAppConfigManager::Build(ILogger* logger, const QString& fileName,
                                                                    const QString& defaultLanguage,
                                                                    const QString& defaultShowFrame) {
    return std::unique_ptr<::IAppConfigManager>(
        new (std::nothrow) AppConfigManager(logger, fileName, defaultLanguage, defaultShowFrame));
}

AppConfigManager::AppConfigManager(ILogger* logger, const QString& fileName, const QString& defaultLanguage,
                                   const QString& defaultShowFrame)
    : defaultShowFrame_(defaultShowFrame),
      config_(qtkit::LogTarget::Of(logger), &ReadXmlDataFile, fileName, defaultLanguage) {}

bool AppConfigManager::Initialize() {
    // Reading comes before saving, so that what is written back is the value just read or its
    // default. The other way round would store whatever the config held before the read.
    return config_.Initialize([this] {
        ReadLanguage();
        SaveLanguage();
    });
}

void AppConfigManager::ReadLanguage() {
    config_.ReadLanguage();
    config_.ReadUserParam(kShowFrameApplication, kShowFrame, defaultShowFrame_);
}

void AppConfigManager::SaveLanguage() {
    config_.SaveLanguage();
    config_.SaveUserParam(kShowFrameApplication, kShowFrame);
}

} // namespace quillonUI1
