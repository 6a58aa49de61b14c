#pragma once
// The texts of a wizard in its fallback language (loaded at construction) and in its current language.
#include "WizardUtils.h"
#include "qtkit/Translation.h"

#include <QObject>
#include <QString>

namespace wizard {

class ILogger;

class TranslationManager : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kLanguagePlaceHolder = "%1";

    // Loads the message file of language (messagePattern with "%1" replaced by the code) as the fallback texts;
    // a file that cannot be read leaves them empty. logger may be null.
    TranslationManager(ILogger* logger, const QString& language, const QString& messagePattern,
                       QObject* parent = nullptr);

    // Loads the current language's texts once; false when its file cannot be read.
    bool Initialize() { return texts_.Initialize(); }
    // Before Initialize only stores the code (true); afterwards reloads at once and returns the load's result.
    bool SetLanguage(const QString& code) { return texts_.SetLanguage(code); }
    QString GetLanguage() const { return texts_.Language(); }

    // The current language's text when not empty, else the fallback's, else defaultText.
    QString GetText(const QString& id, const QString& defaultText) const { return texts_.Text(id, defaultText); }

signals:
    // After every reload of the current language, also a failed one.
    void LanguageChanged();

private:
    qtkit::Translation texts_;
};

} // namespace wizard
