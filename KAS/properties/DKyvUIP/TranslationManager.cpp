/*
 * Looks up texts by identifier in two tables, the current language's and behind it the default
 * language's. The default table is read at construction; the current one is emptied and read again
 * by Initialize and, once that has succeeded, by each SetLanguage, followed by the LanguageChanged
 * signal.
 */
#include "TranslationManager.h"

#include "ConfigFunctions.h"
#include "ILogger.h"
#include "LogLevel.h"

#include <QRegularExpression>

namespace quillonUI1 {

TranslationManager::TranslationManager(ILogger* logger, const QString& defaultLanguage, const QString& filePattern)
    : QObject(nullptr), logger_(logger), defaultLanguage_(defaultLanguage), language_(defaultLanguage),
      filePattern_(filePattern) {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [TranslationManager] [Creating] {%s}", kLevelInfo,
                     u"quillonUI1::TranslationManager::TranslationManager");
    }
    // The result is not kept: without these texts a lookup ends at the caller's missing text.
    ReadXmlDataFile(FileForLanguage(filePattern_, defaultLanguage_), defaultTexts_);
}

TranslationManager::~TranslationManager() {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [TranslationManager] [Destructing] {%s}", kLevelInfo,
                     u"quillonUI1::TranslationManager::~TranslationManager");
    }
}

bool TranslationManager::Initialize() {
    const char16_t* method = u"quillonUI1::TranslationManager::Initialize";
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [TranslationManager] [Initialize] {%s}", kLevelInfo, method);
    }
    if (!LoadLanguage()) {
        if (logger_ != nullptr) {
            logger_->Log(u"[%s] [TranslationManager] [Initialize] [fail]{%s}", kLevelError, method);
        }
        return false;
    }
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [TranslationManager] [Initialize] [pass]{%s}", kLevelInfo, method);
    }
    // Set after the load, so a slot that calls SetLanguage directly from the first LanguageChanged
    // gets its language stored but not loaded.
    state_ = 1;
    return true;
}

// Until Initialize has succeeded this only stores the language and returns true; Initialize reads
// the file.
bool TranslationManager::SetLanguage(const QString& language) {
    language_ = language;
    return state_ == 1 ? LoadLanguage() : true;
}

bool TranslationManager::LoadLanguage() {
    texts_.clear();
    const bool read = ReadXmlDataFile(FileForLanguage(filePattern_, language_), texts_);
    // Sent after a failed read too, because the previous language's texts are already gone.
    emit LanguageChanged();
    return read;
}

QString TranslationManager::FileForLanguage(const QString& pattern, const QString& language) {
    static const QRegularExpression marker(QStringLiteral("%[0-9]"));
    // With the pattern texts_%1.xml, the language fr gives texts_fr.xml. A pattern without a
    // marker names one file for all languages and skips arg(), which would print a warning.
    return pattern.contains(marker) ? pattern.arg(language) : pattern;
}

QString TranslationManager::GetText(const QString& identifier, const QString& missingText) const {
    const QString text = texts_.value(identifier);
    // An entry with an empty text counts as missing, in both tables.
    if (!text.isEmpty()) {
        return text;
    }
    const QString fallback = defaultTexts_.value(identifier);
    return fallback.isEmpty() ? missingText : fallback;
}

} // namespace quillonUI1
