#include "DebugLogger.h"

#include <platform/DebugOutput.h>

#include <QDateTime>

namespace wizard {

namespace {
std::atomic<int32_t> g_instances{0};
} // namespace

DebugLogger::DebugLogger() : id_(g_instances++) {}

bool DebugLogger::Initialize(int) {
    enabled_ = false;
    return true;
}

void DebugLogger::LogArgs(const char16_t* format, const platform::FormatArg* args, size_t count) {
    if (!enabled_) {
        return;
    }
    const QDateTime now = QDateTime::currentDateTime();
    const QDate date = now.date();
    const QTime time = now.time();
    std::u16string line = platform::WinFormatW(
        std::u16string(u"[KYVERN][WZ] (ID:%03x) %04d/%02d/%02d %02d:%02d:%02d.%03d : "), id_, date.year(), date.month(),
        date.day(), time.hour(), time.minute(), time.second(), time.msec());
    std::u16string message = platform::WinFormatArgsW(format ? format : u"", args, count);
    if (message.size() > kMaxMessageCharacters) {
        message.resize(kMaxMessageCharacters);
    }
    line += message;
    line += u"\r\n";
    platform::OutputDebugLineW(line);
}

} // namespace wizard
