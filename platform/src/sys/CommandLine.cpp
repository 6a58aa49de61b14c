// Windows command-line splitting (the C runtime's rules, which programs of the designed platform all share).
#include "platform/Process.h"

namespace platform {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

void SkipBlanks(const std::string& text, size_t& i) {
    while (i < text.size() && IsBlank(text[i])) {
        ++i;
    }
}

// Splits arguments from position i by the argument rules and appends them to out.
void SplitArgumentsFrom(const std::string& text, size_t i, std::vector<std::string>& out) {
    const size_t n = text.size();
    for (;;) {
        SkipBlanks(text, i);
        if (i >= n) {
            return;
        }
        std::string argument;
        bool quoted = false;
        while (i < n) {
            char c = text[i];
            if (!quoted && IsBlank(c)) {
                break;
            }
            if (c == '\\') {
                size_t count = 0;
                while (i < n && text[i] == '\\') {
                    ++count;
                    ++i;
                }
                if (i < n && text[i] == '"') {
                    // 2n backslashes + quote: n backslashes, the quote groups (handled next);
                    // 2n+1 backslashes + quote: n backslashes and a literal quote.
                    argument.append(count / 2, '\\');
                    if (count % 2 == 1) {
                        argument.push_back('"');
                        ++i;
                    }
                } else {
                    argument.append(count, '\\');
                }
                continue;
            }
            if (c == '"') {
                if (quoted && i + 1 < n && text[i + 1] == '"') {
                    argument.push_back('"'); // "" inside a quoted part: one quote, still quoted
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
                continue;
            }
            argument.push_back(c);
            ++i;
        }
        out.push_back(argument);
    }
}

} // namespace

std::vector<std::string> SplitWindowsCommandLine(const std::string& commandLine) {
    std::vector<std::string> out;
    size_t i = 0;
    SkipBlanks(commandLine, i);
    if (i >= commandLine.size()) {
        return out;
    }
    // The program name: quotes only group (a file name holds no quote), backslashes are path separators.
    std::string program;
    bool quoted = false;
    for (; i < commandLine.size(); ++i) {
        char c = commandLine[i];
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && IsBlank(c)) {
            break;
        }
        program.push_back(c);
    }
    out.push_back(program);
    SplitArgumentsFrom(commandLine, i, out);
    return out;
}

std::vector<std::string> SplitWindowsArguments(const std::string& arguments) {
    std::vector<std::string> out;
    SplitArgumentsFrom(arguments, 0, out);
    return out;
}

} // namespace platform
