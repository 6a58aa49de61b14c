#pragma once
// The framework service's debug log: one line a call to the debug output, filtered by a process-wide switch
// and level threshold that the service application sets once at start-up, before any other thread runs.
//
// Line layout: "[TARN] [<level name>] YYYY/MM/DD hh:mm:ss.mmm : " then the message (cut to 1023 UTF-16 units)
// then "\r\n". Messages begin with "[ThreadID: %d]" and the class, operation and details in brackets.
// Formats are in the wide printf dialect ("%s" wide text, "%S" narrow; see platform/WinFormat.h).
// Every function is thread-safe and never throws.
#include "platform/WinFormat.h"

#include <string>

namespace Tarn {

constexpr int kLogFatal = 1;
constexpr int kLogCritical = 2;
constexpr int kLogError = 3;
constexpr int kLogWarning = 4;
constexpr int kLogNotice = 5;
constexpr int kLogInformation = 6;
constexpr int kLogDebug = 7;

// The longest message a line carries, in UTF-16 units.
constexpr size_t kLogMessageUnits = 1023;

// Off and 3 at program start.
void SetLogEnabled(bool enabled);
bool IsLogEnabled();
void SetLogLevel(int level);
int GetLogLevel();

// True when a line of this level would be written now.
bool IsLogged(int level);

// The 11-character name of a level ("DEBUG      "), empty for a level outside 1..7.
std::u16string LogLevelName(int level);

// The whole line for a message at the current local time (prefix, message cut to kLogMessageUnits, "\r\n").
std::u16string BuildLogLine(int level, const std::u16string& message);

// Writes the line when the log is on and the level passes.
void WriteLogLine(int level, const std::u16string& message);

// The start of text, long enough for any line that shows text to be cut as it would be with all of it (every
// UTF-16 unit of a line comes from at most 4 bytes): an answer of many megabytes is converted for its log line
// only as far as the line can show.
std::string LogHead(const std::string& text);

// The operating system's id of the calling thread, as log lines show it.
int CurrentThreadId();

// Formats and writes one line when the log is on and level <= the threshold; costs one check otherwise.
template <typename... Args> void PrintLog(int level, const char16_t* format, const Args&... args) {
    if (!IsLogged(level)) {
        return;
    }
    WriteLogLine(level, platform::WinFormatW(std::u16string(format), args...));
}

} // namespace Tarn
