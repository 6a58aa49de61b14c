#pragma once
// The centre window's texts and pictures in the user's language: texts by identifier through a translation
// manager, UI-image and icon paths from lists read once, and, read anew for a given language on every call,
// event images and application-list entries. All files are of the data-file format. Used on the GUI thread;
// the window's tasks read application-list entries on a pool thread. Nothing is locked.
#include "IResourceLanguageManager.h"
#include "../properties/Host/TranslationManager.h"
#include "qtkit/Resources.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace quillonUI1 {

class ILogger;

class ResourceManager : public IResourceLanguageManager {
public:
    // Every path but the last two is absolute; messagePath, imagePath and appPath name a file per language
    // ("%1" is the code). logger may be null.
    ResourceManager(ILogger* logger, const QString& appDirPath, const QString& uiImagePath, const QString& iconPath,
                    const QString& imagePath, const QString& messagePath, const QString& appPath,
                    const QString& defaultEventImageId, const QString& defaultLanguage, const QString& language,
                    const QStringList& rightToLeftLanguages);

    // Loads the texts of the current language, the UI-image list and the icon list; each must be readable.
    bool Initialize() override { return core_.Initialize(); }
    // Kind 0 text ("Translation missing" when neither language has it), 1 UI-image path (the entry "1" for an
    // unlisted identifier), 2 icon path (empty when unlisted); empty for another kind or before Initialize.
    QString GetResource(int kind, const QString& identifier) override;
    // Kind 0 event-image path (the default event image when unlisted), 1 application-list entry as stored.
    QString GetLanguageResource(int kind, const QString& identifier, const QString& language) override;
    // Switches the language (kept even when its texts cannot be read, then false) and announces it through
    // the translation manager's LanguageChanged(). Only on an initialised manager.
    bool SetLanguage(const QString& language) override { return core_.SetLanguage(language); }
    QString GetLanguage() override { return core_.GetLanguage(); }
    // The current language is listed as right to left (case-sensitive).
    bool IsRightToLeft() override { return core_.IsRightToLeft(); }

    bool IsInitialized() const { return core_.IsInitialized(); }
    // The translation manager (its LanguageChanged signal); null before Initialize.
    TranslationManager* Translations() const { return core_.GetTranslations(); }

    static const QString kTranslationMissing;

private:
    QString GetUIImagePath(const QString& identifier) const;
    QString GetEventImagePath(const QString& identifier, const QString& language) const;
    QString GetApplicationEntry(const QString& identifier, const QString& language) const;

    QString appDirPath_;
    QString imagePath_;
    QString appPath_;
    QString defaultEventImageId_;
    qtkit::Resources<TranslationManager> core_;
};

class FactoryResourceManager {
public:
    // A new, uninitialised manager; null when it cannot be allocated.
    static std::unique_ptr<IResourceLanguageManager> Build(ILogger* logger, const QString& appDirPath,
                                                           const QString& uiImagePath, const QString& iconPath,
                                                           const QString& imagePath, const QString& messagePath,
                                                           const QString& appPath, const QString& defaultEventImageId,
                                                           const QString& defaultLanguage, const QString& language,
                                                           const QStringList& rightToLeftLanguages);
};

} // namespace quillonUI1
