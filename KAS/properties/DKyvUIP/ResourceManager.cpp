#include "ResourceManager.h"

#include "ConfigFunctions.h"
#include "ILogger.h"
#include "LogLevel.h"
#include "TranslationManager.h"

#include <new>

using quillonUI1::kLevelError;
using quillonUI1::kLevelInfo;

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

ResourceManager::ResourceManager(quillonUI1::ILogger* logger, const QString& appDirPath, const QString& imageFilePath,
                                 const QString& textFilePattern, const QString& appValueFilePattern,
                                 const QString& defaultLanguage, const QString& language,
                                 const QStringList& rightToLeftLanguages)
    : logger_(logger), appDirPath_(appDirPath), defaultLanguage_(defaultLanguage), language_(language),
      rightToLeftLanguages_(rightToLeftLanguages), textFilePattern_(textFilePattern),
      appValueFilePattern_(appValueFilePattern), imageFilePath_(imageFilePath) {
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
    const char16_t* method = u"ResourceManager::Initialize";
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [ResourceManager] [Initialize] {%s}", kLevelInfo, method);
    }
    if (state_ == 1) {
        return true;
    }
    translation_ = std::make_unique<quillonUI1::TranslationManager>(logger_, defaultLanguage_, textFilePattern_);
    translation_->SetLanguage(language_);
    if (translation_->Initialize() && ReadXmlDataFile(imageFilePath_, imagePaths_) &&
        ReadXmlDataFile(quillonUI1::TranslationManager::FileForLanguage(appValueFilePattern_, language_), appValues_)) {
        state_ = 1;
        if (logger_ != nullptr) {
            logger_->Log(u"[%s] [ResourceManager] [Initialize] [pass] {%s}", kLevelInfo, method);
        }
        return true;
    }
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [ResourceManager] [Initialize] [fail] {%s}", kLevelError, method);
    }
    translation_.reset();
    imagePaths_.clear();
    appValues_.clear();
    return false;
}

QString ResourceManager::GetResource(int kind, const QString& identifier) {
    if (state_ != 1) {
        return QString();
    }
    switch (kind) {
    case kText:
        return translation_->GetText(identifier, kTranslationMissing);
    case kImage:
        return imagePaths_.contains(identifier) ? appDirPath_ + imagePaths_.value(identifier) : QString();
    case kApplication:
        return appValues_.value(identifier);
    default:
        return QString();
    }
}

bool ResourceManager::SetLanguage(const QString& language) {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [ResourceManager] [SetLanguage] {%s}", kLevelInfo, u"ResourceManager::SetLanguage");
    }
    language_ = language;
    if (!translation_) {
        return false; // not initialised: nothing to switch
    }
    const bool loaded = translation_->SetLanguage(language);
    if (loaded) {
        appValues_.clear();
        ReadXmlDataFile(quillonUI1::TranslationManager::FileForLanguage(appValueFilePattern_, language_), appValues_);
    }
    return loaded;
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
