#include "platform/DebugOutput.h"

#include "platform/MachineRoot.h"
#include "platform/Text.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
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

} // namespace

void OutputDebugLine(const std::string& line) noexcept try {
    std::string text = line;
    if (text.empty() || text.back() != '\n') {
        text.push_back('\n');
    }
    std::string folder = MachineRoot() + "/log";
    MakeFolders(folder); // never logs, so a line about a folder that cannot be made ends here
    std::string path = folder + "/debug.log";
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0660);
    if (fd >= 0) {
        ShareMachineFile(fd);
        WriteAll(fd, text);
        ::close(fd);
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
