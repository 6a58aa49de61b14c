/*
 * Gathers the values of one log statement into a single text and hands it to the Log in the
 * destructor, so a statement makes one log call however many values it appends.
 */
#include "LogStream.h"

#include "Log.h"
#include "Text.h"

#include <Poco/Format.h>

namespace kyvcore {

LogStream::LogStream(Log& log, int level, const std::string& file, int line)
    : log_(log), level_(level), file_(file), line_(line) {}

LogStream::~LogStream() {
    // Destructors are noexcept by default, so an exception leaving this one would end the program.
    try {
        log_.log(level_, file_, line_, text_);
    } catch (...) {
        // Log::log does not throw; a line that cannot be written is lost all the same.
    }
}

LogStream& LogStream::operator<<(const char* text) {
    // Appending a null char pointer to a std::string is undefined behaviour, so null adds nothing.
    if (text != nullptr) {
        text_ += text;
    }
    return *this;
}

LogStream& LogStream::operator<<(const std::string& text) {
    text_ += text;
    return *this;
}

LogStream& LogStream::operator<<(int32_t value) {
    text_ += std::to_string(value);
    return *this;
}

LogStream& LogStream::operator<<(bool value) {
    text_ += value ? "true" : "false";
    return *this;
}

LogStream& LogStream::operator<<(const char16_t* text) {
    text_ += toNarrow(text);
    return *this;
}

LogStream& LogStream::appendPointer(const void* pointer) {
    text_ += Poco::format("0x%016?X", static_cast<int64_t>(reinterpret_cast<intptr_t>(pointer)));
    return *this;
}

} // namespace kyvcore
