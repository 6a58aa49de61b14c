#include "ResourceManager.h"

#include "ILogger.h"
#include "TranslationManager.h"

ResourceManager::ResourceManager(wizard::ILogger* logger, const QString& baseDir, const QString& imageListFile,
                                 const QString& htmlRoot, const QString& htmlListFile, const QString& messagePattern,
                                 const QString& fallbackLanguage, const QString& currentLanguage,
                                 const QStringList& rightToLeftLanguages)
    : logger_(logger), baseDir_(baseDir), fallback_(fallbackLanguage), current_(currentLanguage),
      rightToLeft_(rightToLeftLanguages), messagePattern_(messagePattern), imageListFile_(imageListFile),
      htmlRoot_(htmlRoot), htmlListFile_(htmlListFile) {}

ResourceManager::~ResourceManager() = default;

bool ResourceManager::Initialize() {
    if (logger_) {
        logger_->Log(u"[%s] [ResourceManager] [Initialize] {%s}", wizard::kLevelInfo, u"ResourceManager::Initialize");
    }
    if (initialized_) {
        return true;
    }
    translations_ = std::make_unique<wizard::TranslationManager>(logger_, fallback_, messagePattern_);
    translations_->SetLanguage(current_);
    const bool texts = translations_->Initialize();
    const bool images = wizard::LoadDataFile(imageListFile_, images_);
    const bool pages = wizard::LoadDataFile(htmlListFile_, htmlPages_);
    if (texts && images && pages) {
        initialized_ = true;
        if (logger_) {
            logger_->Log(u"[%s] [ResourceManager] [Initialize] [pass] {%s}", wizard::kLevelInfo,
                         u"ResourceManager::Initialize");
        }
        return true;
    }
    if (logger_) {
        logger_->Log(u"[%s] [ResourceManager] [Initialize] [fail] {%s}", wizard::kLevelError,
                     u"ResourceManager::Initialize");
    }
    translations_.reset();
    images_.clear();
    htmlPages_.clear();
    return false;
}

QString ResourceManager::GetText(int kind, const QString& id) const {
    if (!initialized_) {
        return QString();
    }
    if (kind == kText) {
        return translations_->GetText(id, QLatin1String(kMissingText));
    }
    if (kind == kImagePath) {
        const auto it = images_.constFind(id);
        return it == images_.constEnd() ? QString() : baseDir_ + it.value();
    }
    return QString();
}

QString ResourceManager::GetSectionText(int kind, const QString& pageId, int section, const QString& suffix) const {
    if (!initialized_ || kind != kText) {
        return QString();
    }
    const auto it = htmlPages_.constFind(pageId);
    if (it == htmlPages_.constEnd()) {
        return QString();
    }
    const QString folder = section == 0 ? QLatin1String(kCommonSection) : QString::number(section);
    return htmlRoot_ + "\\" + folder + "\\" + current_ + "\\" + it.value() + suffix;
}

bool ResourceManager::SetLanguage(const QString& code) {
    if (logger_) {
        logger_->Log(u"[%s] [ResourceManager] [SetLanguage] {%s}", wizard::kLevelInfo, u"ResourceManager::SetLanguage");
    }
    current_ = code;
    if (!translations_) {
        return false;
    }
    return translations_->SetLanguage(code);
}
