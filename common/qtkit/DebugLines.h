#pragma once
// The line form of the window programs' debug loggers: the program's tag, the logger's number and the local
// time, "<tag> (ID:%03x) %04d/%02d/%02d %02d:%02d:%02d.%03d : ", then the message. Each program's logger
// (behind its own interface) keeps its number and switch and writes through these functions.
#include "platform/WinFormat.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace qtkit {

// The debug output's lines carry at most this many message characters; the rest is dropped without a mark.
constexpr size_t kMaxDebugMessageLength = 1023;

// The prefix for logger `number` under the tag (as "[KYVERN][PGUI]") at the local time of the call.
std::u16string LinePrefix(const char16_t* tag, int32_t number);

// Writes one line to the debug output (<root>/log/debug.log) in one write: the prefix, the formatted message
// cut after kMaxDebugMessageLength characters, CR LF. A line that cannot be formed is dropped. Any thread.
void WriteDebugLine(const char16_t* tag, int32_t number, const char16_t* format, const platform::FormatArg* args,
                    size_t count);

// The output path shared by every file logger of the process (an empty path means standard output). The path
// buffer holds 255 characters and its terminator; a longer path leaves the path empty.
constexpr size_t kFileLogPathCapacity = 256;
void SetFileLogPath(const char16_t* path);
std::string FileLogPath();

// Appends one line to the shared path's file, opened and closed for this line only ("a", else "w"; a file that
// opens neither way drops the line), or writes it to standard output: the prefix, the formatted message (no
// length limit), " \n".
void WriteFileLine(const char16_t* tag, int32_t number, const char16_t* format, const platform::FormatArg* args,
                   size_t count);

} // namespace qtkit
