#pragma once
// The call-site record of a log statement: the component's Log, the level, the source file and line.
// Library code writes KYVLOG(level) << ... (LibKyvern's Logging.h), which builds one and takes its stream.
#include "Format.h"
#include "LogStream.h"

#include <cstddef>
#include <string>

namespace kyvcore {

class Log;

class LogHelper {
public:
    LogHelper(const std::string& component, int level, const char* file, int line);

    // A stream that writes its text with this record's level, file and line when it is destroyed.
    LogStream stream() const { return LogStream(*log_, level_, file_, line_); }

    // Writes the text of kyvcore::format(fmt, args...).
    template <typename... Args> void log(const std::string& fmt, Args&&... args) const {
        write(format(fmt, std::forward<Args>(args)...));
    }

    // Only when the Log's level admits this record's level: message, then POCO's hexadecimal dump of the
    // bytes (a line break, then per 16 bytes the offset, the bytes and their printable characters).
    void dump(const std::string& message, const void* bytes, size_t count) const;

    Log& log() const { return *log_; }
    int level() const { return level_; }

private:
    void write(const std::string& text) const;

    Log* log_;
    int level_;
    std::string file_;
    int line_;
};

} // namespace kyvcore
