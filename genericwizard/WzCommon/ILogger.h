#pragma once
// The wizard's logger. A line is a wide format in the printf dialect of the suite's log lines followed by its
// arguments; by convention it starts with "[%s]" for a level word (kLevelInfo ...) and ends with "{%s}" for the
// qualified name of the function that writes it. Log may be called from any thread.
#include <platform/WinFormat.h>

#include <cstddef>

namespace wizard {

constexpr const char16_t* kLevelInfo = u"INFO   ";
constexpr const char16_t* kLevelDebug = u"DEBUG  ";
constexpr const char16_t* kLevelWarning = u"WARNING";
constexpr const char16_t* kLevelError = u"ERROR  ";

class ILogger {
public:
    virtual ~ILogger() = default;

    // Switches output off; the argument is not used.
    virtual bool Initialize(int unused) = 0;

    // Writes one line when output is on.
    template <typename... Args> void Log(const char16_t* format, const Args&... args) {
        const platform::FormatArg list[] = {platform::FormatArg(), platform::FormatArg(args)...};
        LogArgs(format, list + 1, sizeof...(Args));
    }
    virtual void LogArgs(const char16_t* format, const platform::FormatArg* args, size_t count) = 0;

    virtual void Enable() = 0;
    virtual void Disable() = 0;
    virtual bool IsEnabled() const = 0;
};

} // namespace wizard
