#include "Logger/DebugLogger.h"

#include "platform/DebugOutput.h"

#include <ctime>

namespace quillon {

namespace {

std::atomic<int32_t> g_nextInstanceId{0};

constexpr const char16_t* kLinePrefix = u"[KYVERN][QL] (ID:%03x) %04d/%02d/%02d %02d:%02d:%02d.%03d : ";

} // namespace

DebugLogger::DebugLogger() : instanceId_(g_nextInstanceId.fetch_add(1)) {}

void DebugLogger::SetOutputFile(const std::u16string& /*fileName*/) {
    enabled_.store(1);
}

void DebugLogger::Enable() {
    enabled_.store(1);
}

void DebugLogger::Disable() {
    enabled_.store(0);
}

std::u16string DebugLogger::FormatLine(const char16_t* format, const platform::FormatArg* args, size_t count) const {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    ::localtime_r(&now.tv_sec, &local);
    std::u16string line = platform::WinFormatW(std::u16string(kLinePrefix), instanceId_, local.tm_year + 1900,
                                               local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                                               local.tm_sec, static_cast<int>(now.tv_nsec / 1000000));
    std::u16string message = format == nullptr ? std::u16string() : platform::WinFormatArgsW(format, args, count);
    if (message.size() > kMaxMessageLength) {
        message.clear();
    }
    line += message;
    return line;
}

void DebugLogger::LogArgs(const char16_t* format, const platform::FormatArg* args, size_t count) {
    if (enabled_.load() == 0) {
        return;
    }
    try {
        // The debug output ends each line itself (the carriage return and line feed of the designed
        // platform's debugger lines).
        platform::OutputDebugLineW(FormatLine(format, args, count));
    } catch (...) {
        // Out of memory: the line is dropped, as a logger must never fail its caller.
    }
}

} // namespace quillon
