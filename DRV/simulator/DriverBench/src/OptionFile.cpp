/*
 * Reads an option file whole and turns its lines into zero-ended strings in a buffer as long as
 * the file.
 */
#include "OptionFile.h"

#include <cctype>
#include <cstdio>

namespace driverbench {

// The seven bytes LF, A, CR, LF, B, CR, LF become A, 0, B, 0 and three more zeros.
std::vector<char> OptionFile::compact(const std::vector<char>& bytes) {
    std::vector<char> out(bytes.size(), '\0');
    size_t at = 0;
    size_t i = 0;
    while (i < bytes.size() && !std::isalnum(static_cast<unsigned char>(bytes[i]))) {
        ++i;
    }
    for (; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r') {
            continue;
        }
        out[at++] = c == '\n' ? '\0' : c;
    }
    return out;
}

bool OptionFile::load(const std::string& path, std::vector<char>* compacted) {
    FILE* file = std::fopen(path.c_str(), "rbe");
    if (file == nullptr) {
        return false;
    }
    std::vector<char> bytes;
    char chunk[4096];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof(chunk), file)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    // fread returns 0 at the end of the file and on failure alike; only ferror, asked before
    // closing, tells them apart.
    const bool error = std::ferror(file) != 0;
    std::fclose(file);
    if (error || bytes.empty()) {
        return false;
    }
    *compacted = compact(bytes);
    return true;
}

} // namespace driverbench
