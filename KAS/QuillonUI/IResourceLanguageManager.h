#pragma once
// The centre window's resources: the host's resource interface (texts kind 0, UI images kind 1, icons kind 2)
// and the resources read anew for a given language on every call (event images, application-list entries).
// The host context hands out the base interface; in this program it is always one of these.
#include "../properties/Include/IResourceManager.h"

namespace quillonUI1 {

class IResourceLanguageManager : public ::IResourceManager {
public:
    // Kinds of GetResource in this program.
    static constexpr int kUIImage = 1;
    static constexpr int kIcon = 2;
    // Kinds of GetLanguageResource.
    static constexpr int kEventImage = 0;
    static constexpr int kApplicationEntry = 1;

    // The resource of that kind for the language; empty for another kind or before Initialize.
    virtual QString GetLanguageResource(int kind, const QString& identifier, const QString& language) = 0;
};

} // namespace quillonUI1
