/*
 * Formats each logged line to UTF-8 and appends it to a list under a mutex, so several threads may
 * log at once. Recording goes on regardless of Enable() and Disable().
 */
#pragma once
// A logger that keeps the lines it is given, for the framework's tests.
#include "../ILogger.h"

#include <platform/Text.h>

#include <mutex>
#include <string>
#include <vector>

class RecordingLogger : public wizard::ILogger {
public:
    bool Initialize(int) override { return true; }
    void LogArgs(const char16_t* format, const platform::FormatArg* args, size_t count) override {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back(platform::Utf16ToUtf8(platform::WinFormatArgsW(format, args, count)));
    }
    void Enable() override {}
    void Disable() override {}
    bool IsEnabled() const override { return true; }

    std::vector<std::string> Lines() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }
    // Walks the copy that Lines() returns and takes no lock itself: the mutex is not recursive, so
    // holding it here would deadlock.
    bool Contains(const std::string& part) const {
        for (const auto& line : Lines()) {
            if (line.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};
