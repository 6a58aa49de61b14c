#pragma once
// The host's resources (IResourceManager): the texts of the current language through its translation
// manager, one image table for all languages and the current language's application values, all read from
// files of the data-file format beside the program. Used on the GUI thread; no lock.
#include "../Include/IResourceManager.h"
#include "../Host/TranslationManager.h"
#include "qtkit/Resources.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace quillonUI1 {
class ILogger;
} // namespace quillonUI1

class ResourceManager : public IResourceManager {
public:
    // The text and application-value patterns name a file per language ("%1" is the language code).
    ResourceManager(quillonUI1::ILogger* logger, const QString& appDirPath, const QString& imageFilePath,
                    const QString& textFilePattern, const QString& appValueFilePattern, const QString& defaultLanguage,
                    const QString& language, const QStringList& rightToLeftLanguages);

    bool Initialize() override { return core_.Initialize(); }
    QString GetResource(int kind, const QString& identifier) override;
    bool SetLanguage(const QString& language) override { return core_.SetLanguage(language); }
    QString GetLanguage() override { return core_.GetLanguage(); }
    bool IsRightToLeft() override { return core_.IsRightToLeft(); }

    static const QString kTranslationMissing;

private:
    QString appDirPath_;
    qtkit::Resources<quillonUI1::TranslationManager> core_;
};

class FactoryResourceManager {
public:
    // A new, uninitialised resource manager owned by the caller, or null when it cannot be allocated.
    static std::unique_ptr<IResourceManager> Build(quillonUI1::ILogger* logger, const QString& appDirPath,
                                                   const QString& imageFilePath, const QString& textFilePattern,
                                                   const QString& appValueFilePattern, const QString& defaultLanguage,
                                                   const QString& language, const QStringList& rightToLeftLanguages);
};
