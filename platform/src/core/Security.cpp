/*
 * Decides whether the process or another user counts as a member of the machine group or as an
 * administrator, and supplies names for the current user and the host. The machine group is looked
 * up once, and ProcessInMachineGroup and IsMachineUser both take its id from that cached result.
 * Root passes both group checks without a lookup, while IsAdministrator can be told through the
 * environment to answer no even for root.
 */
#include "platform/Security.h"

#include "platform/DebugOutput.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>
#include <algorithm>
#include <vector>

namespace platform {

namespace {

// The separate flag is needed because 0 is a valid group id and cannot stand for a missing group.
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
        // The flag is raised before the line is written, so a nested call from the folder creation
        // finds it set and returns instead of logging again.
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

bool ProcessInMachineGroup() {
    gid_t group = 0;
    if (::geteuid() == 0 || !MachineGroupId(&group) || ::getegid() == group) {
        return true;
    }
    const int count = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(count > 0 ? static_cast<size_t>(count) : 0);
    // The call above only counts the supplementary groups; if this one fails it gives -1, which is
    // turned into an empty list.
    const int got = count > 0 ? ::getgroups(count, groups.data()) : 0;
    groups.resize(static_cast<size_t>(std::max(got, 0)));
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

bool IsMachineUser(uid_t uid) {
    if (uid == 0 || uid == ::geteuid()) {
        return true;
    }
    gid_t machineGroup = 0;
    if (!MachineGroupId(&machineGroup)) {
        return false;
    }
    std::vector<char> buffer(16384);
    struct passwd entry;
    struct passwd* account = nullptr;
    int error;
    while ((error = ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &account)) == ERANGE &&
           buffer.size() < (1u << 20)) {
        // Doubling runs from 16384 to at most 1048576 bytes; the account's strings live in this
        // buffer, so it must outlast the getgrouplist calls.
        buffer.resize(buffer.size() * 2);
    }
    if (error != 0 || account == nullptr) {
        return false; // no such user: nobody vouches for it
    }
    if (account->pw_gid == machineGroup) {
        return true;
    }
    // The account's group comes back first; the others are the groups that list the name.
    int count = 64;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    // With 70 groups the first call fails and sets count to 70, so the second has room; on success
    // count is the number filled in.
    if (::getgrouplist(account->pw_name, account->pw_gid, groups.data(), &count) < 0) {
        groups.resize(static_cast<size_t>(count));
        if (::getgrouplist(account->pw_name, account->pw_gid, groups.data(), &count) < 0) {
            return false;
        }
    }
    for (int i = 0; i < count; ++i) {
        if (groups[static_cast<size_t>(i)] == machineGroup) {
            return true;
        }
    }
    return false;
}

bool IsAdministrator() {
    const char* asUser = std::getenv("KYVERN_AS_USER");
    // Only the exact value 1 gives up the rights; the variable never grants them.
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
