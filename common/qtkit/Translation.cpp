/*
 * Looks texts up in two maps, first the current language's and then the default language's, both
 * filled by the style's reader. The constructor fills only the default map, so until the current
 * language is read Text answers from the default language. Initialize, and SetLanguage once an
 * Initialize has succeeded, both read through Reload.
 */
#include "Translation.h"

namespace qtkit {

namespace {

std::u16string Method(const char16_t* scope, const char16_t* method) {
    return std::u16string(scope) + u"TranslationManager::" + method;
}

} // namespace

Translation::Translation(LogTarget log, const TranslationStyle& style, const QString& defaultLanguage,
                         const QString& filePattern, std::function<void()> reloaded)
    : log_(log), style_(style), initializeMethod_(Method(style.scope, u"Initialize")), language_(defaultLanguage),
      filePattern_(filePattern), reloaded_(std::move(reloaded)) {
    if (style_.lifecycleLines) {
        log_.Log(u"[%s] [TranslationManager] [Creating] {%s}", kLevelInfo,
                 Method(style_.scope, u"TranslationManager").c_str());
    }
    // The reader is called without a null check, so the style must bring one; its result is not
    // kept.
    style_.reader(FileForLanguage(filePattern_, defaultLanguage, style_.marker), defaultTexts_);
}

Translation::~Translation() {
    if (style_.lifecycleLines) {
        log_.Log(u"[%s] [TranslationManager] [Destructing] {%s}", kLevelInfo,
                 Method(style_.scope, u"~TranslationManager").c_str());
    }
}

bool Translation::Initialize() {
    if (style_.initializeOnce && initialized_) {
        return true;
    }
    const char16_t* method = initializeMethod_.c_str();
    if (style_.lifecycleLines) {
        log_.Log(u"[%s] [TranslationManager] [Initialize] {%s}", kLevelInfo, method);
    }
    if (!Reload()) {
        log_.Log(u"[%s] [TranslationManager] [Initialize] [fail]{%s}", kLevelError, method);
        return false;
    }
    log_.Log(u"[%s] [TranslationManager] [Initialize] [pass]{%s}", kLevelInfo, method);
    // A failed first read leaves this false, so SetLanguage goes on only storing the language, and
    // the next Initialize reads again even with initializeOnce.
    initialized_ = true;
    return true;
}

bool Translation::SetLanguage(const QString& language) {
    language_ = language;
    // Before initialisation true means only that the language is stored; no file has been tried.
    return initialized_ ? Reload() : true;
}

bool Translation::Reload() {
    // Emptied before the read, so that after a failed one Text falls back to the default language
    // and does not mix in the previous one.
    texts_.clear();
    const bool read = style_.reader(FileForLanguage(filePattern_, language_, style_.marker), texts_);
    if (reloaded_) {
        reloaded_();
    }
    return read;
}

QString Translation::Text(const QString& identifier, const QString& missingText) const {
    const QString text = texts_.value(identifier);
    if (!text.isEmpty()) {
        return text;
    }
    const QString fallback = defaultTexts_.value(identifier);
    return fallback.isEmpty() ? missingText : fallback;
}

} // namespace qtkit
