/*
 * Gives the program folder as wide text and the running executable's path as narrow text.
 */
#include "Utility/ModuleDirectory.h"

#include "Utility/TextUtility.h"
#include "platform/MachineRoot.h"

#include <climits>
#include <unistd.h>

namespace utility {

std::u16string GetModuleDirectory() {
    return ToWideString(platform::ProgramFolder());
}

std::string GetModuleFileName() {
    char buffer[PATH_MAX];
    // readlink writes no terminating null, so the returned length marks the end.
    ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0) {
        return std::string();
    }
    return std::string(buffer, static_cast<size_t>(length));
}

} // namespace utility
