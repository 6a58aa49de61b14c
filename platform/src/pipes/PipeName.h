#pragma once
// Pipe names and their socket files.
#include <cstdint>
#include <string>

namespace platform {

struct PipeLocation {
    std::string path;     // <root>/run/pipe/<file>
    std::string fileName; // <file>: the NAME itself, or "..h" + its hash when the path would not fit
};

// Checks the name and maps it to its socket file (see PipeSocketPath). With createFolder the pipe folder is
// made when missing (servers); clients only compute the path. False with *error = kErrorBadPathname.
bool ResolvePipeName(const std::string& name, bool createFolder, PipeLocation* location, uint32_t* error);

} // namespace platform
