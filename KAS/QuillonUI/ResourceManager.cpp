/*
 * Looks up texts, picture paths and application-list entries by identifier. Initialize has core_
 * load the texts and the two lists of the enum Table, and GetResource answers from these.
 * GetLanguageResource instead reads the file of the requested language on each call, whatever the
 * current language is. Both return an empty string until Initialize has succeeded.
 */
#include "ResourceManager.h"

#include "../properties/Host/ConfigFunctions.h"
#include "../properties/Include/ILogger.h"

#include <new>

namespace quillonUI1 {

const QString ResourceManager::kTranslationMissing = QStringLiteral("Translation missing");

namespace {
// The UI-image list's entry that stands in for an unlisted identifier.
const QString kDefaultUIImageId = QStringLiteral("1");
// The tables of Initialize, in this order.
enum Table : size_t { kUIImageTable, kIconTable };
} // namespace

std::unique_ptr<IResourceLanguageManager> FactoryResourceManager::Build(
    ILogger* logger, const QString& appDirPath, const QString& uiImagePath, const QString& iconPath,
    const QString& imagePath, const QString& messagePath, const QString& appPath, const QString& defaultEventImageId,
    const QString& defaultLanguage, const QString& language, const QStringList& rightToLeftLanguages) {
    return std::unique_ptr<IResourceLanguageManager>(
        new (std::nothrow) ResourceManager(logger, appDirPath, uiImagePath, iconPath, imagePath, messagePath, appPath,
                                           defaultEventImageId, defaultLanguage, language, rightToLeftLanguages));
}

// Only stores the settings; no file is read until Initialize. The two list entries handed to core_
// must stand in the order of the enum Table, whose values serve as indexes into them.
ResourceManager::ResourceManager(ILogger* logger, const QString& appDirPath, const QString& uiImagePath,
                                 const QString& iconPath, const QString& imagePath, const QString& messagePath,
                                 const QString& appPath, const QString& defaultEventImageId,
                                 const QString& defaultLanguage, const QString& language,
                                 const QStringList& rightToLeftLanguages)
    : appDirPath_(appDirPath), imagePath_(imagePath), appPath_(appPath), defaultEventImageId_(defaultEventImageId),
      core_(qtkit::LogTarget::Of(logger), true, &ReadXmlDataFile,
            [logger, defaultLanguage, messagePath] {
                // Run later than the constructor, so the lambda holds its own copies of the
                // strings. The logger is captured as a bare pointer and must still exist then.
                return std::unique_ptr<TranslationManager>(
                    new (std::nothrow) TranslationManager(logger, defaultLanguage, messagePath));
            },
            language, rightToLeftLanguages, {{uiImagePath, false, {}}, {iconPath, false, {}}}) {}

QString ResourceManager::GetResource(int kind, const QString& identifier) {
    if (!IsInitialized()) {
        return QString();
    }
    switch (kind) {
    case kText:
        return core_.Text(identifier);
    case kUIImage:
        return GetUIImagePath(identifier);
    case kIcon:
        return core_.PathIn(kIconTable, appDirPath_, identifier);
    default:
        return QString();
    }
}

// Its kinds are numbered separately from those of GetResource: 0 is an event image here but a text
// there, so a kind must not be passed to the other method.
QString ResourceManager::GetLanguageResource(int kind, const QString& identifier, const QString& language) {
    if (!IsInitialized()) {
        return QString();
    }
    switch (kind) {
    case kEventImage:
        return GetEventImagePath(identifier, language);
    case kApplicationEntry:
        return GetApplicationEntry(identifier, language);
    default:
        return QString();
    }
}

QString ResourceManager::GetUIImagePath(const QString& identifier) const {
    const QMap<QString, QString>& uiImages = core_.Entries(kUIImageTable);
    const auto found = uiImages.constFind(identifier);
    return appDirPath_ + (found != uiImages.constEnd() ? *found : uiImages.value(kDefaultUIImageId));
}

QString ResourceManager::GetEventImagePath(const QString& identifier, const QString& language) const {
    QMap<QString, QString> images;
    // The language code replaces the %1 in the path. The map is local, so a changed file takes
    // effect on the next call, at the cost of parsing it each time.
    ReadXmlDataFile(TranslationManager::FileForLanguage(imagePath_, language), images);
    const auto found = images.constFind(identifier);
    return appDirPath_ + (found != images.constEnd() ? *found : images.value(defaultEventImageId_));
}

// Returns the stored entry without the directory in front, or an empty string when it is unlisted.
// It fills only a local map and reads a path fixed at construction, which matters because pool
// threads call it; a cache in a member would need a lock.
QString ResourceManager::GetApplicationEntry(const QString& identifier, const QString& language) const {
    QMap<QString, QString> applications;
    ReadXmlDataFile(TranslationManager::FileForLanguage(appPath_, language), applications);
    return applications.value(identifier);
}

} // namespace quillonUI1
