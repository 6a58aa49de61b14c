#pragma once
// The texts of the current language and of the default language, read from the text file that the pattern
// names for each language (the language code takes the place of "%1"). Used on the GUI thread.
#include "qtkit/Translation.h"

#include <QObject>
#include <QString>

namespace quillonUI1 {

class ILogger;

class TranslationManager : public QObject {
    Q_OBJECT

public:
    // Reads the default language's texts at once (a missing file leaves them empty). logger may be null.
    TranslationManager(ILogger* logger, const QString& defaultLanguage, const QString& filePattern);

    // Reads the current language's texts; false when that file cannot be read.
    bool Initialize() { return texts_.Initialize(); }
    // Stores the language; once initialised also reads its texts (the result of that read).
    bool SetLanguage(const QString& language) { return texts_.SetLanguage(language); }
    QString GetLanguage() const { return texts_.Language(); }
    // Reads the current language's file again and emits LanguageChanged, whatever the read gave.
    bool LoadLanguage() { return texts_.Reload(); }
    // The current language's text, else the default language's, else missingText; an empty text counts as
    // missing.
    QString GetText(const QString& identifier, const QString& missingText) const {
        return texts_.Text(identifier, missingText);
    }

    // The file that a pattern names for a language: the code in place of the lowest marker ("%1"); a
    // pattern without a marker names the same file for every language.
    static QString FileForLanguage(const QString& pattern, const QString& language);

signals:
    void LanguageChanged();

private:
    qtkit::Translation texts_;
};

} // namespace quillonUI1
