#pragma once
// A non-owning route to a program's logger, for the kit's classes: each window program has its own logger
// interface (the plug-ins and wizards are built against those), and each of them writes a line through a
// LogArgs(format, arguments, count) operation, which is all the kit needs. An empty target writes nothing.
//
// Lines follow the suite's convention: "[%s]" first for one of the level texts below, the class and action
// in brackets, and "{%s}" last for the qualified name of the writing method.
#include "platform/WinFormat.h"

#include <cstddef>

namespace qtkit {

constexpr const char16_t* kLevelInfo = u"INFO   ";
constexpr const char16_t* kLevelError = u"ERROR  ";

class LogTarget {
public:
    // The empty target.
    LogTarget() = default;

    // A target writing through logger->LogArgs; a null logger gives the empty target. The logger must outlive
    // every copy of the target.
    template <class Logger> static LogTarget Of(Logger* logger) {
        LogTarget target;
        if (logger != nullptr) {
            target.logger_ = logger;
            target.write_ = [](void* to, const char16_t* format, const platform::FormatArg* args, size_t count) {
                static_cast<Logger*>(to)->LogArgs(format, args, count);
            };
        }
        return target;
    }

    explicit operator bool() const { return logger_ != nullptr; }

    // Formats and writes one line through the logger; nothing for the empty target.
    template <typename... Args> void Log(const char16_t* format, const Args&... args) const {
        if (logger_ == nullptr) {
            return;
        }
        const platform::FormatArg list[sizeof...(Args) + 1] = {platform::FormatArg(args)..., platform::FormatArg()};
        write_(logger_, format, list, sizeof...(Args));
    }

private:
    using Write = void (*)(void* logger, const char16_t* format, const platform::FormatArg* args, size_t count);

    void* logger_ = nullptr;
    Write write_ = nullptr;
};

} // namespace qtkit
