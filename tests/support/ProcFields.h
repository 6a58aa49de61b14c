#pragma once
// The NUL-separated fields of a /proc file (a process's cmdline or environ); empty when it cannot be read.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kyvtest {

inline std::vector<std::string> ProcFields(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> fields;
    std::string field;
    for (char c : bytes) {
        if (c == '\0') {
            fields.push_back(field);
            field.clear();
        } else {
            field.push_back(c);
        }
    }
    return fields;
}

} // namespace kyvtest
