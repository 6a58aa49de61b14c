#pragma once
// The logger the update-check client writes to. A message is a wide printf format of bracketed fields: the
// level text first ("INFO   ", "DEBUG  ", "ERROR  "), then the class, the action and further facts, and last
// the qualified method name in braces, as in "[%s] [QLComCSU] [Creating] {%s}". Formats are read in the wide
// Windows dialect by the platform's formatter.
//
// The client keeps a non-owning pointer; a null logger means no logging.
#include "platform/WinFormat.h"

#include <cstddef>

namespace swupdcheck {

class ILogger {
public:
    virtual ~ILogger() = default;

    // Formats and writes one line when enabled. Thread-safe, never throws, never blocks for long.
    template <typename... Args> void Log(const char16_t* format, const Args&... args) {
        const platform::FormatArg list[sizeof...(Args) + 1] = {platform::FormatArg(args)..., platform::FormatArg()};
        LogArgs(format, list, sizeof...(Args));
    }
    virtual void LogArgs(const char16_t* format, const platform::FormatArg* args, size_t count) = 0;

    virtual bool IsEnabled() const = 0;
};

} // namespace swupdcheck
