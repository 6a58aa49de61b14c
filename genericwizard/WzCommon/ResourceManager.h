#pragma once
// IResourceManager over the wizard's message files, image list and HTML list (all in the .dat format).
// Used from the GUI thread only.
#include "IResourceManager.h"
#include "WizardUtils.h"

#include <QStringList>

#include <memory>

namespace wizard {
class TranslationManager;
}

class ResourceManager : public IResourceManager {
public:
    static constexpr const char* kMissingText = "Translation missing";
    static constexpr const char* kCommonSection = "Common";

    // imageListFile, htmlListFile and messagePattern ("%1" for the language code) are full paths; image paths
    // are baseDir followed directly by the image list's values. logger may be null.
    ResourceManager(wizard::ILogger* logger, const QString& baseDir, const QString& imageListFile,
                    const QString& htmlRoot, const QString& htmlListFile, const QString& messagePattern,
                    const QString& fallbackLanguage, const QString& currentLanguage,
                    const QStringList& rightToLeftLanguages);
    ~ResourceManager() override;

    bool Initialize() override;
    QString GetText(int kind, const QString& id) const override;
    QString GetSectionText(int kind, const QString& pageId, int section, const QString& suffix) const override;
    bool SetLanguage(const QString& code) override;
    QString GetLanguage() const override { return current_; }
    bool IsRightToLeft() const override { return rightToLeft_.contains(current_); }

private:
    bool initialized_ = false;
    wizard::ILogger* logger_;
    QString baseDir_;
    std::unique_ptr<wizard::TranslationManager> translations_;
    QString fallback_;
    QString current_;
    QStringList rightToLeft_;
    QString messagePattern_;
    QString imageListFile_;
    wizard::SettingsMap images_;
    QString htmlRoot_;
    QString htmlListFile_;
    wizard::SettingsMap htmlPages_;
};
