#include "LogCapture.h"

#include "KyvBase.h"
#include "platform/Text.h"
#include "platform/WinFormat.h"

namespace kyvsettingtest {

namespace {

std::vector<LogCapture::Line> g_lines;

void Collect(int level, const char16_t* format, va_list args) {
    g_lines.push_back(LogCapture::Line{level, platform::Utf16ToUtf8(platform::WinFormatV(format, args))});
}

// Before any test: the threshold is set, so that no message reads a machine's registry switch or is written.
struct QuietLog {
    QuietLog() { KyvBase_DisableLog(); }
} g_quiet;

} // namespace

LogCapture::LogCapture() {
    g_lines.clear();
    KyvBase_SetLogger(Collect);
}

LogCapture::~LogCapture() {
    KyvBase_SetLogger(nullptr);
}

const std::vector<LogCapture::Line>& LogCapture::Lines() const {
    return g_lines;
}

bool LogCapture::Contains(int level, const std::string& text) const {
    for (const Line& line : g_lines) {
        if (line.level == level && line.text.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

void LogCapture::Clear() {
    g_lines.clear();
}

} // namespace kyvsettingtest
