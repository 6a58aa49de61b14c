#pragma once
// What the window programs' resource managers share: the texts through the program's translation manager, the
// tables of image paths and values read from data files at Initialize, the current language, the
// right-to-left test, and the lines "[%s] [ResourceManager] [...] {%s}". Each program's ResourceManager
// implements its own interface (the plug-ins and wizards see those) over one of these.
// Used on the GUI thread; no lock.
#include "DataFile.h"
#include "LogTarget.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace qtkit {

// Translations is the program's translation manager: SetLanguage(QString) -> bool, Initialize() -> bool and
// GetText(identifier, missing text) -> QString.
template <class Translations> class Resources {
public:
    static constexpr const char* kTranslationMissing = "Translation missing";

    // A table read at Initialize; a per-language one is named by a pattern ("%1" the language code) and read
    // again after every successful change of language.
    struct Table {
        QString path;
        bool perLanguage = false;
        TextMap entries;
    };

    // hostLines: the "[Creating]", "[Destructing]" and "[GetLanguage]" lines. makeTranslations builds the
    // translation manager (null when it cannot be allocated) at Initialize.
    Resources(LogTarget log, bool hostLines, DataFileReader reader,
              std::function<std::unique_ptr<Translations>()> makeTranslations, const QString& language,
              const QStringList& rightToLeftLanguages, std::vector<Table> tables)
        : log_(log), hostLines_(hostLines), reader_(reader), makeTranslations_(std::move(makeTranslations)),
          language_(language), rightToLeftLanguages_(rightToLeftLanguages), tables_(std::move(tables)) {
        if (hostLines_) {
            log_.Log(u"[%s] [ResourceManager] [Creating] {%s}", kLevelInfo, u"ResourceManager::ResourceManager");
        }
    }

    ~Resources() {
        if (hostLines_) {
            log_.Log(u"[%s] [ResourceManager] [Destructing] {%s}", kLevelInfo, u"ResourceManager::~ResourceManager");
        }
    }

    Resources(const Resources&) = delete;
    Resources& operator=(const Resources&) = delete;

    // Builds the translation manager, hands it the current language, initialises it and reads every table;
    // true when all succeeded (and at once when done already). On a failure nothing is kept.
    bool Initialize() {
        const char16_t* method = u"ResourceManager::Initialize";
        log_.Log(u"[%s] [ResourceManager] [Initialize] {%s}", kLevelInfo, method);
        if (initialized_) {
            return true;
        }
        translations_ = makeTranslations_();
        bool ok = translations_ != nullptr;
        if (ok) {
            translations_->SetLanguage(language_);
            ok = translations_->Initialize();
        }
        for (Table& table : tables_) {
            ok = ok && ReadTable(table);
        }
        if (ok) {
            initialized_ = true;
            log_.Log(u"[%s] [ResourceManager] [Initialize] [pass] {%s}", kLevelInfo, method);
            return true;
        }
        log_.Log(u"[%s] [ResourceManager] [Initialize] [fail] {%s}", kLevelError, method);
        translations_.reset();
        for (Table& table : tables_) {
            table.entries.clear();
        }
        return false;
    }

    bool IsInitialized() const { return initialized_; }

    // Stores the language and hands it to the translation manager (false without one); when its texts were
    // read, the per-language tables are read again.
    bool SetLanguage(const QString& language) {
        log_.Log(u"[%s] [ResourceManager] [SetLanguage] {%s}", kLevelInfo, u"ResourceManager::SetLanguage");
        language_ = language;
        if (!translations_) {
            return false;
        }
        const bool loaded = translations_->SetLanguage(language);
        if (loaded) {
            for (Table& table : tables_) {
                if (table.perLanguage) {
                    table.entries.clear();
                    ReadTable(table);
                }
            }
        }
        return loaded;
    }

    QString GetLanguage() const {
        if (hostLines_) {
            log_.Log(u"[%s] [ResourceManager] [GetLanguage] {%s}", kLevelInfo, u"ResourceManager::GetLanguage");
        }
        return language_;
    }

    // The current language is in the right-to-left list (exact, case-sensitive).
    bool IsRightToLeft() const { return rightToLeftLanguages_.contains(language_, Qt::CaseSensitive); }

    // The text of the identifier, "Translation missing" when neither language has one. Initialised only.
    QString Text(const QString& identifier) const {
        return translations_->GetText(identifier, QLatin1String(kTranslationMissing));
    }

    // The entries of table `index` (in the order given at construction).
    const TextMap& Entries(size_t index) const { return tables_.at(index).entries; }

    // The folder followed directly by the entry of the identifier in table `index`; empty when unlisted.
    QString PathIn(size_t index, const QString& folder, const QString& identifier) const {
        const TextMap& entries = Entries(index);
        const auto found = entries.constFind(identifier);
        return found != entries.constEnd() ? folder + *found : QString();
    }

    // The translation manager; null before Initialize and after a failed one.
    Translations* GetTranslations() const { return translations_.get(); }

private:
    bool ReadTable(Table& table) {
        return reader_(table.perLanguage ? FileForLanguage(table.path, language_, LanguageMarker::LowestArg)
                                         : table.path,
                       table.entries);
    }

    bool initialized_ = false;
    LogTarget log_;
    bool hostLines_;
    DataFileReader reader_;
    std::function<std::unique_ptr<Translations>()> makeTranslations_;
    std::unique_ptr<Translations> translations_;
    QString language_;
    QStringList rightToLeftLanguages_;
    std::vector<Table> tables_;
};

} // namespace qtkit
