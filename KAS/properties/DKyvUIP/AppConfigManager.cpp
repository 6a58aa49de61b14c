/*
 * Builds the configuration object and hands qtkit::AppConfig its log target, data file reader,
 * file name and default language.
 */
#include "AppConfigManager.h"

#include "../Host/ConfigFunctions.h"
#include "../Include/ILogger.h"

#include <new>

std::unique_ptr<IAppConfigManager> FactoryAppConfigManager::Build(quillonUI1::ILogger* logger,
                                                                  const QString& dataFileName,
                                                                  const QString& defaultLanguage) {
    // A failed allocation gives null here instead of an exception, so callers test the pointer
    // before they call Initialize.
    return std::unique_ptr<IAppConfigManager>(new (std::nothrow)
                                                  AppConfigManager(logger, dataFileName, defaultLanguage));
}

// ReadXmlDataFile is only passed on here; the reading waits for Initialize.
AppConfigManager::AppConfigManager(quillonUI1::ILogger* logger, const QString& dataFileName,
                                   const QString& defaultLanguage)
    : config_(qtkit::LogTarget::Of(logger), &ReadXmlDataFile, dataFileName, defaultLanguage) {}

QString AppConfigManager::UserSettingsPath(const QString& organization) {
    return qtkit::AppConfig::UserSettingsPath(organization, QStringLiteral("KAS"));
}
