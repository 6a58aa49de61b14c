#pragma once
// The option file of the command line: lines alternating an option name and its value. Everything before the
// first letter or digit is skipped (a byte-order mark, blank lines), each line feed ends a string, carriage
// returns are dropped, and the bytes freed by the compaction are zeros.
#include <string>
#include <vector>

namespace driverbench {

class OptionFile {
public:
    static constexpr size_t kMaxSize = 16255;

    // The compacted bytes, as many as the file has; false for a missing, unreadable or empty file.
    static bool load(const std::string& path, std::vector<char>* compacted);
    static std::vector<char> compact(const std::vector<char>& bytes);
};

} // namespace driverbench
