#pragma once
// Named status flags: the conditions tests and profiles switch by name, each one bit of one status word.
// The table is the one place that says which bit means what; add a row to teach a new condition.
#include "StatusWords.h"

#include <string>
#include <vector>

namespace kyvemu {

struct StatusFlag {
    const char* name;
    int word;     // 0 config, 1 info, 2 warning, 3 error, 4-7 extension words 0-3
    unsigned bit; // bit number in that word, 0 = least significant
    const char* meaning;
};

class StatusFlags {
public:
    // Every flag, in table order.
    static const std::vector<StatusFlag>& All();
    // The flag of that name, or null.
    static const StatusFlag* Find(const std::string& name);
    // The names, comma-separated, for error messages.
    static std::string Names();
    // Whether the named flag is set in the words (false for an unknown name); sets or clears it.
    static bool IsOn(const StatusWords& status, const char* name);
    static void Set(StatusWords& status, const char* name, bool on);
};

} // namespace kyvemu
