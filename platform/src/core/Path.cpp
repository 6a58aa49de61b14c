/*
 * Handles paths as plain text with either kind of slash, apart from PathExists, which asks the
 * file system.
 */
#include "platform/Path.h"

#include <sys/stat.h>

namespace platform {

// Turns backslashes into slashes and merges runs of them: "a\\b//c" becomes "a/b/c".
std::string NormalizePath(const std::string& path) {
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        char ch = c == '\\' ? '/' : c;
        if (ch == '/' && !out.empty() && out.back() == '/') {
            continue;
        }
        out.push_back(ch);
    }
    return out;
}

std::string JoinPath(const std::string& first, const std::string& second) {
    std::string a = NormalizePath(first);
    std::string b = NormalizePath(second);
    // An absolute second path replaces the first.
    if (a.empty() || (!b.empty() && b.front() == '/')) {
        return b;
    }
    if (b.empty()) {
        return a;
    }
    if (a.back() == '/') {
        return a + b;
    }
    return a + "/" + b;
}

std::string FileNameOf(const std::string& path) {
    size_t pos = path.find_last_of("/\\");
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

// "/x" gives "/", and a bare name gives an empty string, which MakeFolders takes as having no
// parent.
std::string FolderOf(const std::string& path) {
    size_t pos = path.find_last_of("/\\");
    if (pos == std::string::npos) {
        return "";
    }
    if (pos == 0) {
        return "/";
    }
    return path.substr(0, pos);
}

bool PathExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

} // namespace platform
