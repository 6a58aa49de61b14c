#pragma once
// The debug logger every component of the centre service writes to. A message is a wide printf format of
// bracketed fields: the level text first (LogLevel.h), then the class, the action and further facts, and last
// the qualified method name in braces, as in "[%s] [Service] [Starting] {%s}". Formats are read in the wide
// Windows dialect ("%s" wide text, "%S" narrow text) by the platform's formatter, never by the C library.
//
// Components keep a non-owning pointer; a null logger is allowed everywhere and means no logging.
#include "platform/WinFormat.h"

#include <cstddef>
#include <string>

namespace quillon {

class ILogger {
public:
    // Enables output; the file name is not used by the debug logger (its output is the debug output).
    virtual void SetOutputFile(const std::u16string& fileName) = 0;

    // Formats and writes one line when output is enabled. Thread-safe, never throws, never blocks for long.
    template <typename... Args> void Log(const char16_t* format, const Args&... args) {
        const platform::FormatArg list[sizeof...(Args) + 1] = {platform::FormatArg(args)..., platform::FormatArg()};
        LogArgs(format, list, sizeof...(Args));
    }
    // The same with the arguments already gathered (what Log calls).
    virtual void LogArgs(const char16_t* format, const platform::FormatArg* args, size_t count) = 0;

    // Whether Log writes anything now. Callers whose message takes work to build (texts joined, status bytes
    // turned into digits) skip that work when it does not; a logger that cannot tell says true.
    virtual bool IsEnabled() const { return true; }

    // Switch output on and off; a later Log sees the change at once.
    virtual void Enable() = 0;
    virtual void Disable() = 0;

    virtual ~ILogger() = default;
};

} // namespace quillon
