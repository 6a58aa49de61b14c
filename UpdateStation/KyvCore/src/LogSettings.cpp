/*
 * Turns the library's level scale and an optional log path into settings of the root Log.
 */
#include "LogSettings.h"

#include "Log.h"

#include <string>

namespace kyvcore {

int priorityOfLibraryLevel(int level) {
    switch (level) {
    case 0:
        return 8;
    case 1:
        return 7;
    case 2:
        return 6;
    case 3:
        return 4;
    case 4:
        return 3;
    default:
        return 1;
    }
}

void setLibraryLogLevel(int level) {
    Log::get(std::string()).setLevel(priorityOfLibraryLevel(level));
}

void setLibraryLogPath(const char* path) {
    Log& root = Log::get(std::string());
    if (path != nullptr) {
        root.setPath(path);
    }
    // setPath leaves output off while no file channel exists, so this call is what first switches
    // it on.
    root.setFileOutput(path != nullptr);
}

} // namespace kyvcore
