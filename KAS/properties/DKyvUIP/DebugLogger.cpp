#include "DebugLogger.h"

#include "LinePrefix.h"
#include "platform/DebugOutput.h"
#include "platform/MachineRoot.h"
#include "platform/Text.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillonUI1 {

namespace {

std::atomic<int32_t> g_nextNumber{0};

void WriteAll(int fd, const std::string& text) {
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
}

} // namespace

DebugLogger::DebugLogger() : number_(g_nextNumber.fetch_add(1)) {
    const char* toStderr = std::getenv(platform::kDebugStderrVariable);
    toStderr_ = toStderr != nullptr && std::strcmp(toStderr, "1") == 0;
}

DebugLogger::~DebugLogger() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void DebugLogger::SetNextNumber(int32_t number) {
    g_nextNumber = number;
}

void DebugLogger::SetOutputFile(const char16_t*) {
    enabled_ = false;
}

void DebugLogger::LogArgs(const char16_t* format, const platform::FormatArg* args, size_t count) {
    if (!enabled_ || format == nullptr) {
        return;
    }
    try {
        std::u16string line = LinePrefix(number_);
        std::u16string message = platform::WinFormatArgsW(format, args, count);
        if (message.size() > kMaxMessageLength) {
            message.resize(kMaxMessageLength);
        }
        line += message;
        line += u"\r\n";
        Write(platform::Utf16ToUtf8(line));
    } catch (...) {
        // A line that cannot be formed (no memory left) is dropped, as the debug output drops it.
    }
}

void DebugLogger::Write(const std::string& text) {
    {
        std::lock_guard<std::mutex> hold(fileLock_);
        const std::string folder = platform::MachineRoot() + "/log";
        const std::string path = folder + "/debug.log";
        // A file removed under the logger (by whoever empties the log) is made again, as the next line of a
        // logger that opens the file for each line would make it.
        struct stat info {};
        const bool gone = fd_ >= 0 && ::fstat(fd_, &info) == 0 && info.st_nlink == 0;
        if (fd_ < 0 || gone || path != path_) {
            if (fd_ >= 0) {
                ::close(fd_);
            }
            platform::MakeFolders(folder);
            fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0660);
            path_ = path;
            if (fd_ >= 0) {
                platform::ShareMachineFile(fd_);
            }
        }
        if (fd_ >= 0) {
            // One append a line: lines of other threads and processes never cut into it.
            WriteAll(fd_, text);
        }
    }
    if (toStderr_) {
        WriteAll(2, text);
    }
}

} // namespace quillonUI1
