/*
 * Writes numbered log lines to one file whose path is shared by all loggers of this class, or to
 * standard output while that path is empty. The constructor and SetOutputFile change the shared
 * path, and LogArgs takes a copy of it for each line and opens the file anew, so a change applies
 * to the next line of every instance.
 */
#include "FileLogger.h"

#include "LinePrefix.h"
#include "platform/Text.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

namespace quillonUI1 {

namespace {

std::atomic<int32_t> g_nextNumber{0};
// The class-wide path. The lock only keeps a copy whole while another thread changes it.
std::mutex g_pathLock;
std::u16string g_path;

// The path must not be null. One of kPathCapacity characters or more is not cut short but replaced
// by an empty path, which sends the lines to standard output.
void SetSharedPath(const char16_t* path) {
    std::u16string value(path);
    std::lock_guard<std::mutex> guard(g_pathLock);
    g_path = value.size() < FileLogger::kPathCapacity ? value : std::u16string();
}

std::string SharedPath() {
    std::lock_guard<std::mutex> guard(g_pathLock);
    return platform::Utf16ToUtf8(g_path);
}

} // namespace

FileLogger::FileLogger(const char16_t* path, char16_t mode) : number_(g_nextNumber.fetch_add(1)) {
    if (path != nullptr) {
        SetSharedPath(path);
    }
    const std::string file = SharedPath();
    // Mode w empties the shared file, even when path was null and an earlier logger had set it.
    if (mode == u'w' && !file.empty()) {
        if (std::FILE* stream = std::fopen(file.c_str(), "w")) {
            std::fclose(stream);
        }
    }
}

void FileLogger::SetOutputFile(const char16_t* path) {
    SetSharedPath(path != nullptr ? path : u"");
    enabled_ = true;
}

void FileLogger::LogArgs(const char16_t* format, const platform::FormatArg* args, size_t count) {
    if (!enabled_ || format == nullptr) {
        return;
    }
    const std::string file = SharedPath();
    std::FILE* stream = stdout;
    if (!file.empty()) {
        stream = std::fopen(file.c_str(), "a");
        if (stream == nullptr) {
            stream = std::fopen(file.c_str(), "w");
        }
        // A file that opens neither for appending nor for writing costs just this line; the next
        // call tries again.
        if (stream == nullptr) {
            return;
        }
    }
    const std::string line =
        platform::Utf16ToUtf8(LinePrefix(number_) + platform::WinFormatArgsW(format, args, count)) + " \n";
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fflush(stream);
    if (stream != stdout) {
        std::fclose(stream);
    }
}

} // namespace quillonUI1
