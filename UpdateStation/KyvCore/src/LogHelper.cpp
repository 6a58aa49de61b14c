/*
 * Binds a log call to its component's Log and passes the finished text on to it.
 */
#include "LogHelper.h"

#include "Log.h"

#include <Poco/Logger.h>

namespace kyvcore {

LogHelper::LogHelper(const std::string& component, int level, const char* file, int line)
    : log_(&Log::get(component)), level_(level), file_(file == nullptr ? "" : file), line_(line) {}

void LogHelper::write(const std::string& text) const {
    log_->log(level_, file_, line_, text);
}

void LogHelper::dump(const std::string& message, const void* bytes, size_t count) const {
    // Higher numbers are more detailed: a Log at 4 skips a dump at 8 before any bytes are
    // formatted.
    if (log_->level() < level_) {
        return;
    }
    std::string text = message;
    Poco::Logger::formatDump(text, bytes, count);
    write(text);
}

} // namespace kyvcore
