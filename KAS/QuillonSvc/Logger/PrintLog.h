#pragma once
// The print log: a rotating text file (by default "Log/Prnlog.log" beside the program) kept by the POCO
// logger "AppLogger". Each line is "date>time.ms>node>pid>message", the message itself ">"-separated in the
// columns of kPrintLogHeader. One print log a process; it lives until the process ends.
#include "platform/WinFormat.h"

#include <string>

namespace utility {

// The POCO logger that carries the print log.
constexpr const char* kPrintLoggerName = "AppLogger";
constexpr const char* kPrintLogPattern = "%Y-%m-%d>%H:%M:%S.%i>%N>%P>%t";

// The column header, the first line the service writes at each start; event lines follow its order.
constexpr const char16_t* kPrintLogHeader =
    u"Message>Printer Name>Job Name>Job ID>Job Computer Name>Job User Name>Status>RawStatus";

// The longest message (UTF-16 units) written; a longer one is written as an empty message.
constexpr size_t kMaxPrintLogMessage = 2047;

// Where the print log goes and how its file turns over: the service's "PrintLog*" parameters, as texts.
struct PrintLogOptions {
    std::string fileName;          // "PrintLogFilename"
    std::string relativeOutputDir; // "PrintLogIsRelativeOutputdir": "true" for a folder beside the program
    std::string outputDir;         // "PrintLogOutputdir"
    std::string rotation;          // "PrintLogRotation"
    std::string compression;       // "PrintLogCompression"
    std::string purgeAge;          // "PrintLogPurgeAge"
};

// The file the print log goes to for these options: the folder (the program folder joined with the output
// folder when relativeOutputDir is "true", else the output folder as it stands) and the file name.
std::string PrintLogFolder(const PrintLogOptions& options);
std::string PrintLogPath(const PrintLogOptions& options);

// Opens the print log: creates the folder with its parents when missing and sets up the file channel
// (rotation, compression, timestamp archives, purge age from the options) behind the pattern formatter
// (local times). False with *reason (the library's message) when any step fails; the print log then stays
// closed and later lines are dropped. Called once, on the service thread, before the components start.
bool OpenPrintLog(const PrintLogOptions& options, std::string* reason);

// Formats a wide printf format ("%s" wide, "%S" narrow) and writes it to the print log at information
// priority. Lines are dropped while the print log is not open. Callable from any thread; never throws.
void WritePrintLogArgs(const char16_t* format, const platform::FormatArg* args, size_t count);
template <typename... Args> void WritePrintLog(const char16_t* format, const Args&... args) {
    const platform::FormatArg list[sizeof...(Args) + 1] = {platform::FormatArg(args)..., platform::FormatArg()};
    WritePrintLogArgs(format, list, sizeof...(Args));
}

} // namespace utility
