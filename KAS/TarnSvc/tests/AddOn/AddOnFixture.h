#pragma once
// The add-on of the add-on tests: a program that writes its arguments, one a line, to "args.txt" in its
// working folder and ends with its first argument as exit code (0 without one).
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace addontest {

constexpr const char* kAddOn = "exitwith";

// Creates folder (one level) and the add-on in it; false when it cannot be written.
inline bool WriteAddOn(const std::string& folder, const std::string& name = kAddOn) {
    ::mkdir(folder.c_str(), 0770);
    const std::string path = folder + "/" + name;
    {
        std::ofstream file(path);
        file << "#!/bin/sh\nprintf '%s\\n' \"$@\" > args.txt\nexit \"${1:-0}\"\n";
        if (!file.good()) {
            return false;
        }
    }
    return ::chmod(path.c_str(), 0755) == 0;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

} // namespace addontest
