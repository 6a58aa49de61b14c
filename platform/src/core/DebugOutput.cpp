#include "platform/DebugOutput.h"

#include "platform/MachineRoot.h"
#include "platform/Text.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

void WriteAll(int fd, const std::string& text) {
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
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

// The debug output of this process, opened at its first line and kept open: one append a line, so lines of
// other threads and processes never cut into it.
struct KeptFile {
    std::mutex lock;
    int fd = -1;      // under lock
    std::string path; // its path, under lock
};

KeptFile& Kept() {
    static KeptFile* kept = new KeptFile; // never destroyed: lines may come while the process ends
    return *kept;
}

} // namespace

void OutputDebugLine(const std::string& line) noexcept try {
    std::string text = line;
    if (text.empty() || text.back() != '\n') {
        text.push_back('\n');
    }
    {
        KeptFile& kept = Kept();
        std::lock_guard<std::mutex> hold(kept.lock);
        const std::string folder = MachineRoot() + "/log";
        const std::string path = folder + "/debug.log";
        // A file removed under the process (by whoever empties the log) is made again at the next line, and
        // a new machine root gets its own file.
        struct stat info {};
        const bool gone = kept.fd >= 0 && ::fstat(kept.fd, &info) == 0 && info.st_nlink == 0;
        if (kept.fd < 0 || gone || path != kept.path) {
            if (kept.fd >= 0) {
                ::close(kept.fd);
            }
            MakeFolders(folder); // never logs, so a line about a folder that cannot be made ends here
            kept.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0660);
            kept.path = path;
            if (kept.fd >= 0) {
                ShareMachineFile(kept.fd);
            }
        }
        if (kept.fd >= 0) {
            WriteAll(kept.fd, text);
        }
    }
    const char* toStderr = std::getenv(kDebugStderrVariable);
    if (toStderr != nullptr && std::strcmp(toStderr, "1") == 0) {
        WriteAll(2, text);
    }
} catch (...) {
}

void OutputDebugLineW(const std::u16string& line) noexcept try { OutputDebugLine(Utf16ToUtf8(line)); } catch (...) {
}

} // namespace platform
