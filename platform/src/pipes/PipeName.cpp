#include "PipeName.h"

#include "platform/DebugOutput.h"
#include "platform/MachineRoot.h"
#include "platform/NamedPipeTypes.h"
#include "platform/WinError.h"

#include <cctype>
#include <cstdio>
#include <sys/un.h>

namespace platform {

namespace {

// "\\.\pipe\" is the only device prefix a local pipe name may carry.
constexpr const char kPipePrefix[] = "\\\\.\\pipe\\";
constexpr const char kPipeFolder[] = "pipe";
// Hashed file names start with "..": no valid NAME contains it, so they never meet a plain file name.
constexpr const char kHashedPrefix[] = "..h";

bool StartsWithNoCase(const std::string& text, const char* prefix) {
    size_t i = 0;
    for (; prefix[i] != '\0'; ++i) {
        if (i >= text.size() ||
            std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i]))) {
            return false;
        }
    }
    return true;
}

// UTF-16 units of UTF-8 text: one for each sequence, two for those beyond the BMP. Stray bytes count one each.
size_t Utf16Units(const std::string& text) {
    size_t units = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) == 0x80) {
            continue; // continuation byte
        }
        units += (c >= 0xF0 && c <= 0xF7) ? 2 : 1;
    }
    return units;
}

uint64_t Fnv1a64(const std::string& text) {
    uint64_t hash = 0xcbf29ce484222325ULL;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

bool BareName(const std::string& name, std::string* bare) {
    std::string rest;
    if (StartsWithNoCase(name, kPipePrefix)) {
        rest = name.substr(sizeof(kPipePrefix) - 1);
    } else if (name.compare(0, 2, "\\\\") == 0) {
        return false; // a remote name or another device
    } else {
        rest = name;
    }
    if (rest.empty() || rest.find('/') != std::string::npos || rest.find('\0') != std::string::npos ||
        rest.find("..") != std::string::npos || Utf16Units(rest) > kPipeMaxNameUnits) {
        return false;
    }
    *bare = rest;
    return true;
}

} // namespace

void MakePipeFolder() {
    RunSubfolder(kPipeFolder);
}

bool ResolvePipeName(const std::string& name, PipeLocation* location, uint32_t* error) {
    std::string bare;
    if (!BareName(name, &bare)) {
        *error = kErrorBadPathname;
        return false;
    }
    // The path RunSubfolder(kPipeFolder) gives, without the folder's look-up on disk.
    std::string folder = MachineRoot() + "/run/" + kPipeFolder;
    std::string file = bare;
    constexpr size_t kMaxPath = sizeof(sockaddr_un::sun_path) - 1;
    if (folder.size() + 1 + file.size() > kMaxPath) {
        char hex[17];
        std::snprintf(hex, sizeof(hex), "%016llx", static_cast<unsigned long long>(Fnv1a64(bare)));
        file = std::string(kHashedPrefix) + hex;
    }
    if (folder.size() + 1 + file.size() > kMaxPath) {
        OutputDebugLine("[pipes] the pipe folder \"" + folder + "\" is too long for a socket address");
        *error = kErrorBadPathname;
        return false;
    }
    location->path = folder + "/" + file;
    location->fileName = file;
    *error = kErrorSuccess;
    return true;
}

} // namespace platform
