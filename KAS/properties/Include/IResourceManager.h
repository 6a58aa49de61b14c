#pragma once
// The properties host's resources, shared with the plug-ins through the host context: texts, image paths and
// application values by identifier for the current language. Used on the GUI thread; no lock. The
// operations keep this order, since the plug-ins call them on the host's object.
#include <QString>

class IResourceManager {
public:
    // The kinds of GetResource.
    static constexpr int kText = 0;        // the current language's text, else the default's, else
                                           // "Translation missing"
    static constexpr int kImage = 1;       // the program folder followed by the image table's relative path
    static constexpr int kApplication = 2; // the current language's application value

    virtual ~IResourceManager() = default;

    virtual bool Initialize() = 0;
    // The resource of that kind; the empty text for another kind, an unknown identifier (images and values)
    // or before Initialize.
    virtual QString GetResource(int kind, const QString& identifier) = 0;
    // Switches the language; false when its text file could not be read (the code is current all the same).
    virtual bool SetLanguage(const QString& language) = 0;
    virtual QString GetLanguage() = 0;
    // Whether the current language is written from right to left.
    virtual bool IsRightToLeft() = 0;
};
