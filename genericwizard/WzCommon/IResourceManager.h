#pragma once
// Texts, pictures and explanatory HTML pages of a wizard, found by decimal IDs in the current language.
#include <QString>

namespace wizard {
class ILogger;
}

class IResourceManager {
public:
    // Kinds of GetText.
    static constexpr int kText = 0;
    static constexpr int kImagePath = 1;

    virtual ~IResourceManager() = default;

    // Loads the message files, the image list and the HTML list; false when one of them cannot be read.
    virtual bool Initialize() = 0;
    // kText: the text of id in the current language, else in the fallback language, else "Translation
    // missing". kImagePath: the base directory followed by the image list's path for id, "" when unlisted.
    // "" for another kind or before Initialize.
    virtual QString GetText(int kind, const QString& id) const = 0;
    // Path of the HTML page pageId for a driver-type section (0: "Common") in the current language, followed by
    // suffix; "" before Initialize, for a kind other than kText or an unlisted page.
    virtual QString GetSectionText(int kind, const QString& pageId, int section, const QString& suffix) const = 0;
    virtual bool SetLanguage(const QString& code) = 0;
    virtual QString GetLanguage() const = 0;
    virtual bool IsRightToLeft() const = 0;
};
