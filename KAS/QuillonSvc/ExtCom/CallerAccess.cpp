/*
 * Answers access questions about a numeric user id from the system's group and account databases.
 * A failed lookup and a missing entry both count as "not a member", so an error leads to refusal.
 */
#include "ExtCom/CallerAccess.h"

#include "PipeListener/IPipeListener.h"

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace quillon {

namespace {

// Room for one database entry; grown while the lookup says it is too small.
constexpr size_t kFirstEntryBuffer = 4096;
constexpr size_t kLargestEntryBuffer = 1 << 20;

// Runs lookup(buffer, size) -> error code of a reentrant database call, growing the buffer on ERANGE.
template <typename Lookup> int LookUp(std::vector<char>* buffer, Lookup lookup) {
    buffer->resize(kFirstEntryBuffer);
    int error;
    // The size doubles from 4096, reaching 1 MiB after eight steps. That size is still tried once;
    // if it is too small as well, ERANGE is returned to the caller.
    while ((error = lookup(buffer->data(), buffer->size())) == ERANGE && buffer->size() < kLargestEntryBuffer) {
        buffer->resize(buffer->size() * 2);
    }
    return error;
}

} // namespace

bool IsGroupMember(uint32_t uid, const char* group) {
    if (group == nullptr || uid == kNoClientUser) {
        return false;
    }
    std::vector<char> groupBuffer;
    struct group entry {};
    struct group* found = nullptr;
    // A return of 0 with a null result means that the group does not exist, so both are tested.
    if (LookUp(&groupBuffer, [&](char* b, size_t n) { return ::getgrnam_r(group, &entry, b, n, &found); }) != 0 ||
        found == nullptr) {
        return false;
    }
    // A separate buffer is needed because entry.gr_mem still points into groupBuffer and is read
    // by the loop below.
    std::vector<char> userBuffer;
    struct passwd user {};
    struct passwd* account = nullptr;
    if (LookUp(&userBuffer,
               [&](char* b, size_t n) { return ::getpwuid_r(static_cast<uid_t>(uid), &user, b, n, &account); }) != 0 ||
        account == nullptr) {
        return false;
    }
    // The member list often omits users who have the group as their primary one, so the ids are
    // compared first.
    if (account->pw_gid == entry.gr_gid) {
        return true;
    }
    for (char** member = entry.gr_mem; member != nullptr && *member != nullptr; ++member) {
        if (std::strcmp(*member, account->pw_name) == 0) {
            return true;
        }
    }
    return false;
}

bool MaySwitchSupervision(uint32_t uid) {
    if (uid == kNoClientUser) {
        return false;
    }
    // The databases are consulted only when neither id comparison matches.
    return uid == 0 || uid == static_cast<uint32_t>(::geteuid()) || IsGroupMember(uid, kAdminGroup);
}

} // namespace quillon
