#include "ProcessIdentity.h"

#include "platform/UniqueFd.h"

#include <cstdlib>
#include <fcntl.h>
#include <sstream>
#include <string>
#include <unistd.h>

namespace platform {
namespace services {

uint64_t ProcessStartTime(pid_t pid) {
    if (pid <= 0) {
        return 0;
    }
    std::string path = "/proc/" + std::to_string(pid) + "/stat";
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.Valid()) {
        return 0;
    }
    char buffer[1024];
    ssize_t size = ::read(fd.Get(), buffer, sizeof(buffer) - 1);
    if (size <= 0) {
        return 0;
    }
    std::string line(buffer, static_cast<size_t>(size));
    // "pid (comm) state ppid ...": comm may hold spaces and parentheses, so fields count from the last ')'.
    size_t close = line.rfind(')');
    if (close == std::string::npos) {
        return 0;
    }
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    // Field 3 is the state; field 22 the start time.
    for (int index = 3; index <= 22; ++index) {
        if (!(fields >> field)) {
            return 0;
        }
        if (index == 3 && (field == "Z" || field == "X" || field == "x")) {
            return 0;
        }
    }
    char* end = nullptr;
    unsigned long long start = std::strtoull(field.c_str(), &end, 10);
    return (end != nullptr && *end == '\0') ? static_cast<uint64_t>(start) : 0;
}

bool IsProcessAlive(pid_t pid, uint64_t startTime) {
    return pid > 0 && startTime != 0 && ProcessStartTime(pid) == startTime;
}

} // namespace services
} // namespace platform
