#include "platform/Security.h"

#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace platform {

bool IsAdministrator() {
    const char* asUser = std::getenv("KYVERN_AS_USER");
    if (asUser != nullptr && std::strcmp(asUser, "1") == 0) {
        return false;
    }
    if (::geteuid() == 0) {
        return true;
    }
    struct group* admin = ::getgrnam(kAdminGroup);
    if (admin == nullptr) {
        return false;
    }
    if (::getegid() == admin->gr_gid) {
        return true;
    }
    int count = ::getgroups(0, nullptr);
    if (count <= 0) {
        return false;
    }
    std::vector<gid_t> groups(static_cast<size_t>(count));
    count = ::getgroups(count, groups.data());
    for (int i = 0; i < count; ++i) {
        if (groups[static_cast<size_t>(i)] == admin->gr_gid) {
            return true;
        }
    }
    return false;
}

std::string CurrentUserName() {
    struct passwd pwd;
    struct passwd* result = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::getuid(), &pwd, buffer, sizeof(buffer), &result) == 0 && result != nullptr) {
        return pwd.pw_name;
    }
    return "uid" + std::to_string(::getuid());
}

std::string MachineName() {
    char buffer[256] = {};
    if (::gethostname(buffer, sizeof(buffer) - 1) != 0) {
        return "localhost";
    }
    return buffer;
}

} // namespace platform
