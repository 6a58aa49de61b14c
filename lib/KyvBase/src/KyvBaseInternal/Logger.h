#pragma once
// The base library's logger: the threshold (read from the registry at the first message unless set), the
// callback, and the layout of a debug-output line. Threshold and callback may be read and changed by any
// thread at any time; a message being written sees the old or the new value.
#include "KyvBase.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace KyvBaseInternal {

class Logger {
public:
    // The registry switch that gives the threshold when no caller has set one.
    static constexpr const char* kSwitchKey = "Software\\Kyvern Duvo Printer";
    static constexpr const char* kSwitchValue = "KyvBaseLogLevel";

    // The longest line, in UTF-16 units, without its terminator.
    static constexpr size_t kMaxLineLength = 2047;

    // The five-character name of a level ("UNKNW", "OFF__", "FATAL", "ERROR", "WARN_", "INFO_", "DEBUG");
    // "UNKNW" for any level outside 0 to 6.
    static const char16_t* LevelName(int level);

    // The local time of a line.
    struct Time {
        int year, month, day, hour, minute, second, millisecond;
    };
    static Time Now();

    // The whole line: "|KYVERN|KYVCOMMON|" level name "|" date and time "|" message "|" CR LF, every part cut
    // so that the line holds at most kMaxLineLength units (its end may be cut with it).
    static std::u16string FormatLine(int level, const Time& time, const std::u16string& message);

    // The threshold from the registry switch: its 4-byte value when it is 1 to 6, else 1 (also when the key or
    // the value is missing).
    static int ReadThresholdFromRegistry();

    // The threshold; 0 means "not yet read": Threshold() then reads the registry and keeps what it read.
    int Threshold();
    void SetThreshold(int level) { threshold_.store(level, std::memory_order_relaxed); }

    KyvBase_LogCallback Callback() const { return callback_.load(std::memory_order_acquire); }
    void SetCallback(KyvBase_LogCallback callback) { callback_.store(callback, std::memory_order_release); }

    // Formats the message, makes the line and sends it to the debug output. False, with nothing written, when
    // memory runs out.
    static bool WriteLine(int level, const char16_t* format, va_list args);

private:
    std::atomic<int> threshold_{0};
    std::atomic<KyvBase_LogCallback> callback_{nullptr};
};

} // namespace KyvBaseInternal
