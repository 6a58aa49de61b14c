/*
 * Builds stamped log lines and sends them to one of two places: the platform's debug output, or a
 * file or standard output chosen by a process-wide path. Both writers take their prefix from
 * LinePrefix and assemble the whole line before writing it. The path is shared state behind a
 * lock; WriteFileLine takes a fresh copy for each line, so a change by SetFileLogPath applies from
 * the next line on.
 */
#include "DebugLines.h"

#include "platform/DebugOutput.h"
#include "platform/Text.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace qtkit {

namespace {

// The class-wide path of the file loggers. The lock only keeps a copy whole while another thread changes it.
std::mutex g_pathLock;
// Empty until SetFileLogPath stores a path, so file lines go to standard output at first.
std::u16string g_path;

} // namespace

std::u16string LinePrefix(const char16_t* tag, int32_t number) {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // Taken from the same clock reading as the seconds, so both parts of the stamp describe one
    // moment.
    const int milliseconds =
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm local{};
    // The re-entrant form fills a local struct; localtime would share one static buffer between
    // threads that log at once.
    localtime_r(&seconds, &local);
    return std::u16string(tag) + platform::WinFormatW(u" (ID:%03x) %04d/%02d/%02d %02d:%02d:%02d.%03d : ", number,
                                                      local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                                      local.tm_hour, local.tm_min, local.tm_sec, milliseconds);
}

void WriteDebugLine(const char16_t* tag, int32_t number, const char16_t* format, const platform::FormatArg* args,
                    size_t count) {
    try {
        std::u16string line = LinePrefix(tag, number);
        std::u16string message = platform::WinFormatArgsW(format, args, count);
        // Only the message is cut, before it is joined to the rest, so even an overlong line keeps
        // its full prefix and its line ending.
        if (message.size() > kMaxDebugMessageLength) {
            message.resize(kMaxDebugMessageLength);
        }
        line += message;
        line += u"\r\n";
        platform::OutputDebugLineW(line);
    } catch (...) {
        // A line that cannot be formed (no memory left) is dropped, as the debug output drops it.
    }
}

void SetFileLogPath(const char16_t* path) {
    std::u16string value(path != nullptr ? path : u"");
    std::lock_guard<std::mutex> guard(g_pathLock);
    // A path of 255 characters is kept; one of 256 is not shortened but dropped, which sends later
    // lines to standard output. A null path does the same.
    g_path = value.size() < kFileLogPathCapacity ? value : std::u16string();
}

std::string FileLogPath() {
    std::lock_guard<std::mutex> guard(g_pathLock);
    return platform::Utf16ToUtf8(g_path);
}

void WriteFileLine(const char16_t* tag, int32_t number, const char16_t* format, const platform::FormatArg* args,
                   size_t count) {
    const std::string file = FileLogPath();
    std::FILE* stream = stdout;
    if (!file.empty()) {
        stream = std::fopen(file.c_str(), "a");
        // Reached only when appending failed, since "w" would empty an existing file.
        if (stream == nullptr) {
            stream = std::fopen(file.c_str(), "w");
        }
        if (stream == nullptr) {
            return;
        }
    }
    const std::string line =
        platform::Utf16ToUtf8(LinePrefix(tag, number) + platform::WinFormatArgsW(format, args, count)) + " \n";
    std::fwrite(line.data(), 1, line.size(), stream);
    // Standard output is not closed below, so without the flush its lines could wait in the
    // buffer.
    std::fflush(stream);
    if (stream != stdout) {
        std::fclose(stream);
    }
}

} // namespace qtkit
