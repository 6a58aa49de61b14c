#pragma once
// Helpers of the centre service's tests: a logger that keeps what it got and bounded waits, with the centre
// program's helpers of tests/support (settings files, program folders, console children).
#include "Logger/ILogger.h"

#include "CentreProgram.h"
#include "WaitUntil.h"

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace quillontest {

// The published items 1 to count of a printer's data group, in id order ("<none>" for a missing item; empty when
// the group cannot be read).
std::vector<std::string> PublishedItems(const std::string& printerName, int groupBit, int count);

// The tests' polling wait (condition, then time-out).
using kyvtest::WaitUntil;

// A logger that keeps every formatted message (without the prefix). Thread-safe.
class CapturingLogger : public quillon::ILogger {
public:
    void SetOutputFile(const std::u16string&) override { enabled_ = true; }
    void LogArgs(const char16_t* format, const platform::FormatArg* args, size_t count) override;
    void Enable() override { enabled_ = true; }
    void Disable() override { enabled_ = false; }

    std::vector<std::string> Messages() const;
    // True when a message contains text.
    bool Contains(const std::string& text) const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> messages_;
    bool enabled_ = true;
};

} // namespace quillontest
