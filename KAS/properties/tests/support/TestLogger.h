/*
 * Formats each line on arrival and keeps it as UTF-8 under a mutex, so a test can query it while
 * other threads log.
 */
#pragma once
// A logger of the host's kind that keeps every line it is given, formatted.
#include "../../Include/ILogger.h"

#include "platform/Text.h"

#include <mutex>
#include <string>
#include <vector>

namespace coreservicestest {

class TestLogger : public quillonUI1::ILogger {
public:
    void SetOutputFile(const char16_t*) override {}
    void LogArgs(const char16_t* format, const platform::FormatArg* args, size_t count) override {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back(platform::Utf16ToUtf8(platform::WinFormatArgsW(format, args, count)));
    }
    void Enable() override {}
    void Disable() override {}
    bool IsEnabled() override { return true; }

    // Returns a copy, so Has and Count search without holding the lock. The mutex is not
    // recursive: calling this with it held would deadlock.
    std::vector<std::string> Lines() {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }
    bool Has(const std::string& line) {
        for (const std::string& each : Lines()) {
            if (each == line) {
                return true;
            }
        }
        return false;
    }
    // How many lines hold part.
    size_t Count(const std::string& part) {
        // A line counts once however often it holds part; an empty part matches every line.
        size_t n = 0;
        for (const std::string& each : Lines()) {
            n += each.find(part) != std::string::npos ? 1 : 0;
        }
        return n;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

} // namespace coreservicestest
