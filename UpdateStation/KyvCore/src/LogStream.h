#pragma once
// One log statement: values are appended with <<; when the stream is destroyed (at the end of the statement)
// the gathered text is written through the Log with the stream's level, file and line. Writing never throws
// out of the destructor.
#include <cstdint>
#include <string>

namespace kyvcore {

class Log;

class LogStream {
public:
    LogStream(Log& log, int level, const std::string& file, int line);
    virtual ~LogStream();
    LogStream(const LogStream&) = delete;
    LogStream& operator=(const LogStream&) = delete;

    LogStream& operator<<(const char* text);
    LogStream& operator<<(char* text) { return *this << static_cast<const char*>(text); }
    LogStream& operator<<(const std::string& text);
    LogStream& operator<<(int32_t value);
    LogStream& operator<<(bool value);
    // Each UTF-16 unit cut to its low 8 bits.
    LogStream& operator<<(const char16_t* text);
    LogStream& operator<<(char16_t* text) { return *this << static_cast<const char16_t*>(text); }
    // "0x" and 16 upper-case hexadecimal digits.
    template <typename T> LogStream& operator<<(T* pointer) { return appendPointer(pointer); }

    const std::string& text() const { return text_; }

private:
    LogStream& appendPointer(const void* pointer);

    Log& log_;
    int level_;
    std::string file_;
    int line_;
    std::string text_;
};

} // namespace kyvcore
