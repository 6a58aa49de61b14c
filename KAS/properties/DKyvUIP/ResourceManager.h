#pragma once
// The host's resources (IResourceManager): the texts of the current language through its translation
// manager, one image table for all languages and the current language's application values, all read from
// files of the data-file format beside the program. Used on the GUI thread; no lock.
#include "IResourceManager.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

namespace quillonUI1 {
class ILogger;
class TranslationManager;
} // namespace quillonUI1

class ResourceManager : public IResourceManager {
public:
    // The text and application-value patterns name a file per language ("%1" is the language code).
    ResourceManager(quillonUI1::ILogger* logger, const QString& appDirPath, const QString& imageFilePath,
                    const QString& textFilePattern, const QString& appValueFilePattern, const QString& defaultLanguage,
                    const QString& language, const QStringList& rightToLeftLanguages);
    ~ResourceManager() override;

    bool Initialize() override;
    QString GetResource(int kind, const QString& identifier) override;
    bool SetLanguage(const QString& language) override;
    QString GetLanguage() override;
    bool IsRightToLeft() override;

    static const QString kTranslationMissing;

private:
    int state_ = 0;
    quillonUI1::ILogger* logger_;
    QString appDirPath_;
    std::unique_ptr<quillonUI1::TranslationManager> translation_;
    QString defaultLanguage_;
    QString language_;
    QStringList rightToLeftLanguages_;
    QString textFilePattern_;
    QMap<QString, QString> appValues_;
    QString appValueFilePattern_;
    QMap<QString, QString> imagePaths_;
    QString imageFilePath_;
};

class FactoryResourceManager {
public:
    // A new, uninitialised resource manager owned by the caller, or null when it cannot be allocated.
    static std::unique_ptr<IResourceManager> Build(quillonUI1::ILogger* logger, const QString& appDirPath,
                                                   const QString& imageFilePath, const QString& textFilePattern,
                                                   const QString& appValueFilePattern, const QString& defaultLanguage,
                                                   const QString& language, const QStringList& rightToLeftLanguages);
};
