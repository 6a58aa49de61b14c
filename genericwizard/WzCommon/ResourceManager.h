#pragma once
// IResourceManager over the wizard's message files, image list and HTML list (all in the .dat format).
// Used from the GUI thread only.
#include "IResourceManager.h"
#include "TranslationManager.h"
#include "WizardUtils.h"
#include "qtkit/Resources.h"

#include <QStringList>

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

    bool Initialize() override { return core_.Initialize(); }
    QString GetText(int kind, const QString& id) const override;
    QString GetSectionText(int kind, const QString& pageId, int section, const QString& suffix) const override;
    bool SetLanguage(const QString& code) override { return core_.SetLanguage(code); }
    QString GetLanguage() const override { return core_.GetLanguage(); }
    bool IsRightToLeft() const override { return core_.IsRightToLeft(); }

private:
    QString baseDir_;
    QString htmlRoot_;
    qtkit::Resources<wizard::TranslationManager> core_;
};
