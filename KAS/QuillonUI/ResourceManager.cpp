#include "ResourceManager.h"

#include "ConfigFunctions.h"
#include "ILogger.h"
#include "LogLevel.h"
#include "TranslationManager.h"

#include <new>

namespace quillonUI1 {

const QString ResourceManager::kTranslationMissing = QStringLiteral("Translation missing");

namespace {
// The UI-image list's entry that stands in for an unlisted identifier.
const QString kDefaultUIImageId = QStringLiteral("1");
} // namespace

std::unique_ptr<IResourceLanguageManager> FactoryResourceManager::Build(
    ILogger* logger, const QString& appDirPath, const QString& uiImagePath, const QString& iconPath,
    const QString& imagePath, const QString& messagePath, const QString& appPath, const QString& defaultEventImageId,
    const QString& defaultLanguage, const QString& language, const QStringList& rightToLeftLanguages) {
    return std::unique_ptr<IResourceLanguageManager>(
        new (std::nothrow) ResourceManager(logger, appDirPath, uiImagePath, iconPath, imagePath, messagePath, appPath,
                                           defaultEventImageId, defaultLanguage, language, rightToLeftLanguages));
}

ResourceManager::ResourceManager(ILogger* logger, const QString& appDirPath, const QString& uiImagePath,
                                 const QString& iconPath, const QString& imagePath, const QString& messagePath,
                                 const QString& appPath, const QString& defaultEventImageId,
                                 const QString& defaultLanguage, const QString& language,
                                 const QStringList& rightToLeftLanguages)
    : logger_(logger), appDirPath_(appDirPath), defaultLanguage_(defaultLanguage), language_(language),
      rightToLeftLanguages_(rightToLeftLanguages), messagePath_(messagePath), appPath_(appPath),
      uiImagePath_(uiImagePath), iconPath_(iconPath), imagePath_(imagePath), defaultEventImageId_(defaultEventImageId) {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [ResourceManager] [Creating] {%s}", kLevelInfo, u"ResourceManager::ResourceManager");
    }
}

ResourceManager::~ResourceManager() {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [ResourceManager] [Destructing] {%s}", kLevelInfo, u"ResourceManager::~ResourceManager");
    }
}

bool ResourceManager::Initialize() {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [ResourceManager] [Initialize] {%s}", kLevelInfo, u"ResourceManager::Initialize");
    }
    if (IsInitialized()) {
        return true;
    }
    translationManager_.reset(new (std::nothrow) TranslationManager(logger_, defaultLanguage_, messagePath_));
    bool ok = translationManager_ != nullptr;
    if (ok) {
        translationManager_->SetLanguage(language_);
        ok = translationManager_->Initialize();
    }
    ok = ok && ReadXmlDataFile(uiImagePath_, uiImages_);
    ok = ok && ReadXmlDataFile(iconPath_, icons_);
    if (ok) {
        initialized_ = 1;
        if (logger_ != nullptr) {
            logger_->Log(u"[%s] [ResourceManager] [Initialize] [pass] {%s}", kLevelInfo,
                         u"ResourceManager::Initialize");
        }
        return true;
    }
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [ResourceManager] [Initialize] [fail] {%s}", kLevelError, u"ResourceManager::Initialize");
    }
    translationManager_.reset();
    uiImages_.clear();
    icons_.clear();
    return false;
}

QString ResourceManager::GetResource(int kind, const QString& identifier) {
    if (!IsInitialized()) {
        return QString();
    }
    switch (kind) {
    case kText:
        return GetText(identifier);
    case kUIImage:
        return GetUIImagePath(identifier);
    case kIcon:
        return GetIconPath(identifier);
    default:
        return QString();
    }
}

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

QString ResourceManager::GetText(const QString& identifier) const {
    return translationManager_->GetText(identifier, kTranslationMissing);
}

QString ResourceManager::GetUIImagePath(const QString& identifier) const {
    const auto found = uiImages_.constFind(identifier);
    return appDirPath_ + (found != uiImages_.constEnd() ? *found : uiImages_.value(kDefaultUIImageId));
}

QString ResourceManager::GetIconPath(const QString& identifier) const {
    const auto found = icons_.constFind(identifier);
    return found != icons_.constEnd() ? appDirPath_ + *found : QString();
}

QString ResourceManager::GetEventImagePath(const QString& identifier, const QString& language) const {
    QMap<QString, QString> images;
    ReadXmlDataFile(TranslationManager::FileForLanguage(imagePath_, language), images);
    const auto found = images.constFind(identifier);
    return appDirPath_ + (found != images.constEnd() ? *found : images.value(defaultEventImageId_));
}

QString ResourceManager::GetApplicationEntry(const QString& identifier, const QString& language) const {
    QMap<QString, QString> applications;
    ReadXmlDataFile(TranslationManager::FileForLanguage(appPath_, language), applications);
    return applications.value(identifier);
}

bool ResourceManager::SetLanguage(const QString& language) {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [ResourceManager] [SetLanguage] {%s}", kLevelInfo, u"ResourceManager::SetLanguage");
    }
    language_ = language;
    return translationManager_ != nullptr && translationManager_->SetLanguage(language);
}

QString ResourceManager::GetLanguage() {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [ResourceManager] [GetLanguage] {%s}", kLevelInfo, u"ResourceManager::GetLanguage");
    }
    return language_;
}

bool ResourceManager::IsRightToLeft() {
    return rightToLeftLanguages_.contains(language_, Qt::CaseSensitive);
}

} // namespace quillonUI1
