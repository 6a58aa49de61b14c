#include "platform/Security.h"

#include "platform/DebugOutput.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

struct GroupLookup {
    bool found = false;
    gid_t gid = 0;
};

GroupLookup LookUpGroup(const char* name) {
    GroupLookup result;
    struct group entry;
    struct group* match = nullptr;
    std::vector<char> buffer(16384);
    if (::getgrnam_r(name, &entry, buffer.data(), buffer.size(), &match) == 0 && match != nullptr) {
        result.found = true;
        result.gid = match->gr_gid;
    }
    return result;
}

} // namespace

bool MachineGroupId(gid_t* gid) {
    static const GroupLookup group = LookUpGroup(kMachineGroup);
    if (!group.found) {
        // Logged outside the lookup: writing the line creates folders, which ask for the group again.
        static std::atomic<bool> told{false};
        if (!told.exchange(true)) {
            OutputDebugLine(std::string("[platform] the group \"") + kMachineGroup +
                            "\" does not exist: the machine root's files keep their creator's group, so other "
                            "users cannot share them (the install step creates the group)");
        }
        return false;
    }
    *gid = group.gid;
    return true;
}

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
