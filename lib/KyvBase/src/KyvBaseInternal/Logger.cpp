/*
 * Builds the text of a log line, sends it to the debug output and supplies the threshold that
 * decides which levels are written. WriteLine expands the caller's format, has FormatLine wrap the
 * result with level and local time, and passes it on without its line end. It does not look at the
 * threshold itself, so the check belongs to its caller.
 */
#include "Logger.h"

#include "platform/DebugOutput.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/WinFormat.h"

#include <chrono>
#include <ctime>
#include <new>
#include <vector>

namespace KyvBaseInternal {

namespace {

const char16_t* const kLevelNames[] = {u"UNKNW", u"OFF__", u"FATAL", u"ERROR", u"WARN_", u"INFO_", u"DEBUG"};

// Appends text to line, cut so that the line stays within the longest line.
void AppendCut(std::u16string& line, const std::u16string& text) {
    // Without this test the unsigned subtraction below could wrap for a line that is already too
    // long.
    if (line.size() >= Logger::kMaxLineLength) {
        return;
    }
    line.append(text, 0, Logger::kMaxLineLength - line.size());
}

} // namespace

const char16_t* Logger::LevelName(int level) {
    if (level < 0 || level > 6) {
        return kLevelNames[0];
    }
    return kLevelNames[level];
}

Logger::Time Logger::Now() {
    auto now = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    // localtime_r fills the caller's own struct, so threads that log at the same moment share no
    // buffer.
    localtime_r(&seconds, &local);
    return Time{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,           local.tm_hour,
                local.tm_min,         local.tm_sec,     static_cast<int>(millis)};
}

std::u16string Logger::FormatLine(int level, const Time& time, const std::u16string& message) {
    // In this wide format %s takes UTF-16 text and %S narrow text, which is why the bar after the
    // level name is a narrow literal; arguments and specifiers must change together. The head
    // takes 48 units with a five-letter level name and a four-digit year, leaving 1999 for the
    // message and the closing bar.
    std::u16string line =
        platform::WinFormatW(std::u16string(u"%s%s%s%s%s%s%S%04d/%02d/%02d %02d:%02d:%02d.%03d%s"), u"|", u"KYVERN",
                             u"|", u"KYVCOMMON", u"|", LevelName(level), "|", time.year, time.month, time.day,
                             time.hour, time.minute, time.second, time.millisecond, u"|");
    if (line.size() > kMaxLineLength) {
        line.resize(kMaxLineLength);
    }
    AppendCut(line, message.size() > kMaxLineLength ? message.substr(0, kMaxLineLength) : message);
    AppendCut(line, u"|");
    AppendCut(line, u"\r\n");
    return line;
}

int Logger::ReadThresholdFromRegistry() {
    platform::registry::ValueType type = platform::registry::ValueType::None;
    std::vector<uint8_t> data;
    uint32_t error =
        platform::registry::GetValue(platform::registry::Root::LocalMachine, kSwitchKey, kSwitchValue, &type, &data);
    // The value is read as four bytes whatever its registry type says.
    if (error != 0 || data.size() != 4) {
        return 1;
    }
    // The bytes are stored lowest first: 6, 0, 0, 0 gives 6.
    uint32_t value =
        uint32_t(data[0]) | (uint32_t(data[1]) << 8) | (uint32_t(data[2]) << 16) | (uint32_t(data[3]) << 24);
    return value >= 1 && value <= 6 ? static_cast<int>(value) : 1;
}

int Logger::Threshold() {
    int threshold = threshold_.load(std::memory_order_relaxed);
    // The registry reader returns 1 to 6 and not 0, so the value stored here ends the "not yet
    // read" state until SetThreshold(0) brings it back. Threads that arrive together may each read
    // the registry.
    if (threshold == 0) {
        threshold = ReadThresholdFromRegistry();
        threshold_.store(threshold, std::memory_order_relaxed);
    }
    return threshold;
}

bool Logger::WriteLine(int level, const char16_t* format, va_list args) {
    try {
        std::u16string message = platform::WinFormatV(format, args);
        std::u16string line = FormatLine(level, Now(), message);
        // The debug output of this machine is line-based and ends each line itself.
        while (!line.empty() && (line.back() == u'\n' || line.back() == u'\r')) {
            line.pop_back();
        }
        platform::OutputDebugLineW(line);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

} // namespace KyvBaseInternal
