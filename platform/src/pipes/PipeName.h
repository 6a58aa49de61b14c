#pragma once
// Pipe names and their socket files.
#include <cstdint>
#include <string>

namespace platform {

struct PipeLocation {
    std::string path;     // <root>/run/pipe/<file>
    std::string fileName; // <file>: the NAME itself, or "..h" + its hash when the path would not fit
};

// Checks the name and maps it to its socket file (see PipeSocketPath); only computes the path. False with
// *error = kErrorBadPathname.
bool ResolvePipeName(const std::string& name, PipeLocation* location, uint32_t* error);
// Makes the pipe folder when missing, the run folder readied first: before a name's first socket is bound.
void MakePipeFolder();

} // namespace platform
