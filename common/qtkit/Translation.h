#pragma once
// The texts of a window program in its default language (read once, at construction) and in its current
// language, read from the text file that a pattern names for each language. The programs' translation
// managers are QObjects with their own LanguageChanged signal; each holds one of these and is told of every
// reload through the callback, at the moment the reload ends (before the outcome is logged).
// Used on the GUI thread; no lock.
#include "DataFile.h"
#include "LogTarget.h"

#include <functional>
#include <string>

namespace qtkit {

// What differs between the programs' translation managers.
struct TranslationStyle {
    // Qualified-name prefix of the class in the lines, as "quillonUI1::" (then "...TranslationManager::Initialize").
    const char16_t* scope = u"";
    // The "[Creating]" and "[Destructing]" lines and the "[Initialize]" line before the load.
    bool lifecycleLines = false;
    // A second Initialize answers true at once instead of reading the current language again.
    bool initializeOnce = false;
    LanguageMarker marker = LanguageMarker::LowestArg;
    DataFileReader reader = nullptr;
};

class Translation {
public:
    // Reads the default language's file (a file that cannot be read leaves the default texts empty, unreported).
    // reloaded (may be empty) is called after every read of the current language, also a failed one.
    Translation(LogTarget log, const TranslationStyle& style, const QString& defaultLanguage,
                const QString& filePattern, std::function<void()> reloaded);
    ~Translation();
    Translation(const Translation&) = delete;
    Translation& operator=(const Translation&) = delete;

    // Reads the current language's texts; false when its file cannot be read. Logs "[pass]" or "[fail]".
    bool Initialize();
    // Stores the language; once initialised also reads its texts and returns that read's result.
    bool SetLanguage(const QString& language);
    QString Language() const { return language_; }
    // Empties the current texts, reads the current language's file and calls the callback.
    bool Reload();
    // The current language's text, else the default language's, else missingText; an empty text counts as
    // missing at both steps.
    QString Text(const QString& identifier, const QString& missingText) const;

private:
    bool initialized_ = false;
    LogTarget log_;
    TranslationStyle style_;
    std::u16string initializeMethod_;
    QString language_;
    QString filePattern_;
    TextMap defaultTexts_;
    TextMap texts_;
    std::function<void()> reloaded_;
};

} // namespace qtkit
