#pragma once
// Collects what the settings library logs through the base library, formatted, for the test that asks. While
// the tests run the base library's threshold is 1, so nothing reaches a machine's debug output.
#include <string>
#include <vector>

namespace kyvsettingtest {

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    struct Line {
        int level;
        std::string text;
    };
    const std::vector<Line>& Lines() const;

    // True when a line of that level holds the text.
    bool Contains(int level, const std::string& text) const;
    void Clear();
};

} // namespace kyvsettingtest
