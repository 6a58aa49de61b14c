#include "TranslationManager.h"

#include "ILogger.h"

namespace wizard {

TranslationManager::TranslationManager(ILogger* logger, const QString& language, const QString& messagePattern,
                                       QObject* parent)
    : QObject(parent), logger_(logger), fallback_(language), current_(language), messagePattern_(messagePattern) {
    LoadDataFile(MessageFile(fallback_), fallbackTexts_);
}

bool TranslationManager::Initialize() {
    if (initialized_) {
        return true;
    }
    if (!Reload()) {
        if (logger_) {
            logger_->Log(u"[%s] [TranslationManager] [Initialize] [fail]{%s}", kLevelError,
                         u"wizard::TranslationManager::Initialize");
        }
        return false;
    }
    initialized_ = true;
    if (logger_) {
        logger_->Log(u"[%s] [TranslationManager] [Initialize] [pass]{%s}", kLevelInfo,
                     u"wizard::TranslationManager::Initialize");
    }
    return true;
}

bool TranslationManager::SetLanguage(const QString& code) {
    current_ = code;
    return initialized_ ? Reload() : true;
}

QString TranslationManager::GetText(const QString& id, const QString& defaultText) const {
    const QString current = currentTexts_.value(id);
    if (!current.isEmpty()) {
        return current;
    }
    const QString fallback = fallbackTexts_.value(id);
    return fallback.isEmpty() ? defaultText : fallback;
}

bool TranslationManager::Reload() {
    currentTexts_.clear();
    const bool loaded = LoadDataFile(MessageFile(current_), currentTexts_);
    emit LanguageChanged();
    return loaded;
}

QString TranslationManager::MessageFile(const QString& code) const {
    QString path = messagePattern_;
    return path.replace(QLatin1String(kLanguagePlaceHolder), code);
}

} // namespace wizard
