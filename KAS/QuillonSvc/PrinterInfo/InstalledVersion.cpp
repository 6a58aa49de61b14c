/*
 * Looks up a component's version through updatecomponents under kCentreVersionRule; a null path
 * gives an empty string.
 */
#include "PrinterInfo/InstalledVersion.h"

#include "updatecomponents/InstalledVersion.h"

namespace utility {

std::string GetDisplayVersion(const char* subkeyPath) {
    if (subkeyPath == nullptr) {
        return std::string();
    }
    return updatecomponents::ReadInstalledVersion(subkeyPath, updatecomponents::kCentreVersionRule);
}

} // namespace utility
