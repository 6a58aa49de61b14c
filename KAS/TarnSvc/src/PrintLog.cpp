/*
 * Filters, formats and emits the service's log lines. Two process-wide atomics, the switch and the
 * threshold, decide in IsLogged whether a line goes out; WriteLogLine asks it first, so a dropped
 * line costs no formatting. A line that passes is built by BuildLogLine and handed to the
 * platform's debug output.
 */
#include "../Include/PrintLog.h"

#include "platform/DebugOutput.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <sys/syscall.h>
#include <unistd.h>

namespace Tarn {

namespace {

std::atomic<bool> g_logEnabled{false};
std::atomic<int> g_logLevel{kLogError};

} // namespace

void SetLogEnabled(bool enabled) {
    g_logEnabled.store(enabled);
}
bool IsLogEnabled() {
    return g_logEnabled.load();
}
void SetLogLevel(int level) {
    g_logLevel.store(level);
}
int GetLogLevel() {
    return g_logLevel.load();
}

// Lower numbers pass: a level equal to the threshold is still written, one above it is dropped.
bool IsLogged(int level) {
    return g_logEnabled.load(std::memory_order_relaxed) && level <= g_logLevel.load();
}

// The names are padded to the 11 characters of INFORMATION so that the columns line up; an unknown
// level gives an empty name.
std::u16string LogLevelName(int level) {
    switch (level) {
    case kLogFatal:
        return u"FATAL      ";
    case kLogCritical:
        return u"CRITICAL   ";
    case kLogError:
        return u"ERROR      ";
    case kLogWarning:
        return u"WARNING    ";
    case kLogNotice:
        return u"NOTICE     ";
    case kLogInformation:
        return u"INFORMATION";
    case kLogDebug:
        return u"DEBUG      ";
    default:
        return u"";
    }
}

std::u16string BuildLogLine(int level, const std::u16string& message) {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // Milliseconds within the second, from the same clock reading as the seconds: 1234567 ms gives
    // 567.
    const int millis =
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    std::u16string line = platform::WinFormatW(std::u16string(u"[TARN] [%s] %04d/%02d/%02d %02d:%02d:%02d.%03d : "),
                                               LogLevelName(level), local.tm_year + 1900, local.tm_mon + 1,
                                               local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, millis);
    size_t units = message.size() < kLogMessageUnits ? message.size() : kLogMessageUnits;
    // Never leave the first half of a surrogate pair at the cut.
    if (units == kLogMessageUnits && units > 0 && message[units - 1] >= 0xD800 && message[units - 1] <= 0xDBFF) {
        --units;
    }
    line.append(message, 0, units);
    line.append(u"\r\n");
    return line;
}

void WriteLogLine(int level, const std::u16string& message) {
    if (!IsLogged(level)) {
        return;
    }
    try {
        platform::OutputDebugLineW(BuildLogLine(level, message));
    } catch (...) {
        // An allocation failure loses the line; the log reports nothing to its caller.
    }
}

// Cuts by bytes, before any conversion. UTF-8 needs at most three bytes per UTF-16 unit, so four
// per unit still cover kLogMessageUnits.
std::string LogHead(const std::string& text) {
    return text.substr(0, 4 * kLogMessageUnits);
}

int CurrentThreadId() {
    // Asked for every log line, also those the threshold drops: one system call a thread, not one a line.
    thread_local const int id = static_cast<int>(::syscall(SYS_gettid));
    return id;
}

} // namespace Tarn
