/*
 * Looks up texts, images and application values for the host by passing each request to the
 * matching part of core_. The constructor describes the two file tables and how to create the
 * translation manager, and core_ does the loading and language switching. Lookups yield an empty
 * string until core_ is initialized.
 */
#include "ResourceManager.h"

#include "../Host/ConfigFunctions.h"
#include "../Include/ILogger.h"

#include <new>

namespace {

// The tables of Initialize, in this order.
enum Table : size_t { kImageTable, kValueTable };

} // namespace

const QString ResourceManager::kTranslationMissing = QStringLiteral("Translation missing");

std::unique_ptr<IResourceManager> FactoryResourceManager::Build(quillonUI1::ILogger* logger, const QString& appDirPath,
                                                                const QString& imageFilePath,
                                                                const QString& textFilePattern,
                                                                const QString& appValueFilePattern,
                                                                const QString& defaultLanguage, const QString& language,
                                                                const QStringList& rightToLeftLanguages) {
    return std::unique_ptr<IResourceManager>(
        new (std::nothrow) ResourceManager(logger, appDirPath, imageFilePath, textFilePattern, appValueFilePattern,
                                           defaultLanguage, language, rightToLeftLanguages));
}

// The two table descriptions at the end of the initializer list must stand in the order of the
// Table enumerators, images first and application values second, because GetResource picks a table
// by that number.
ResourceManager::ResourceManager(quillonUI1::ILogger* logger, const QString& appDirPath, const QString& imageFilePath,
                                 const QString& textFilePattern, const QString& appValueFilePattern,
                                 const QString& defaultLanguage, const QString& language,
                                 const QStringList& rightToLeftLanguages)
    : appDirPath_(appDirPath),
      core_(qtkit::LogTarget::Of(logger), true, &ReadXmlDataFile,
            [logger, defaultLanguage, textFilePattern] {
                // The lambda holds its own copies of the language and pattern, so it does not
                // depend on the constructor's arguments still existing when it runs. The logger is
                // copied as a pointer and must still be alive then.
                return std::make_unique<quillonUI1::TranslationManager>(logger, defaultLanguage, textFilePattern);
            },
            language, rightToLeftLanguages, {{imageFilePath, false, {}}, {appValueFilePattern, true, {}}}) {}

QString ResourceManager::GetResource(int kind, const QString& identifier) {
    if (!core_.IsInitialized()) {
        return QString();
    }
    switch (kind) {
    case kText:
        return core_.Text(identifier);
    case kImage:
        return core_.PathIn(kImageTable, appDirPath_, identifier);
    case kApplication:
        return core_.Entries(kValueTable).value(identifier);
    // An unknown kind gives an empty string, the same answer as before initialization.
    default:
        return QString();
    }
}
