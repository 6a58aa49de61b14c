/*
 * Formats a logger number and the current local time into the start of a log line, with seconds
 * and milliseconds taken from one clock reading so that they belong together.
 */
#include "LinePrefix.h"

#include "platform/WinFormat.h"

#include <chrono>
#include <ctime>

namespace quillonUI1 {

std::u16string LinePrefix(int32_t number) {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // What is left after whole seconds: 1234567 ms gives 567.
    const int milliseconds =
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    return platform::WinFormatW(u"[KYVERN][PGUI] (ID:%03x) %04d/%02d/%02d %02d:%02d:%02d.%03d : ", number,
                                local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                                local.tm_sec, milliseconds);
}

} // namespace quillonUI1
