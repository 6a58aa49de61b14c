/*
 * Writes the lines of an enabled logger to the one shared path. Constructing a logger may change
 * that path or empty the file, which affects the other loggers too.
 */
#include "FileLogger.h"

#include "DebugLogger.h"
#include "qtkit/DebugLines.h"

#include <atomic>
#include <cstdio>
#include <string>

namespace quillonUI1 {

namespace {

std::atomic<int32_t> g_nextNumber{0};

} // namespace

FileLogger::FileLogger(const char16_t* path, char16_t mode) : number_(g_nextNumber.fetch_add(1)) {
    if (path != nullptr) {
        qtkit::SetFileLogPath(path);
    }
    // Read back from the shared setting, because with a null path mode 'w' empties the file set
    // earlier.
    const std::string file = qtkit::FileLogPath();
    if (mode == u'w' && !file.empty()) {
        if (std::FILE* stream = std::fopen(file.c_str(), "w")) {
            std::fclose(stream);
        }
    }
}

void FileLogger::SetOutputFile(const char16_t* path) {
    qtkit::SetFileLogPath(path);
    enabled_ = true;
}

void FileLogger::LogArgs(const char16_t* format, const platform::FormatArg* args, size_t count) {
    if (!enabled_ || format == nullptr) {
        return;
    }
    qtkit::WriteFileLine(DebugLogger::kHostTag, number_, format, args, count);
}

} // namespace quillonUI1
