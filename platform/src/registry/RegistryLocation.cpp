/*
 * Turns an API root, path and view into a hive name plus key names, and decides who may use the
 * result. ResolveLocation splits and checks the path, applies the 32-bit view, maps aliased roots
 * to a stored hive and builds the folded path last, so that names and folded describe the same
 * key. CheckAccess depends on the perUser and ownerUid set there, so a location has to be resolved
 * before its rights are checked.
 */
#include "RegistryLocation.h"

#include "platform/Security.h"
#include "platform/Text.h"
#include "platform/WinError.h"

#include <unistd.h>

namespace platform {
namespace registry {

namespace {

// Limits of the designed platform: 255 UTF-16 units a key name, 512 levels, 16383 units a value name.
constexpr size_t kMaxKeyNameUnits = 255;
constexpr size_t kMaxDepth = 512;
constexpr size_t kMaxValueNameUnits = 16383;

const char* const kClassesPath[] = {"Software", "Classes"};
const char* const kCurrentConfigPath[] = {"System", "CurrentControlSet", "Hardware Profiles", "Current"};
constexpr const char* kSoftware = "SOFTWARE";
constexpr const char* kWow64Node = "Wow6432Node";

// Takes plain decimal digits only. The ten-digit cap fits the largest 32-bit value and keeps the
// 64-bit sum from overflowing; *uid is untouched on failure.
bool ParseUid(const std::string& text, uint32_t* uid) {
    if (text.empty() || text.size() > 10) {
        return false;
    }
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    // 4294967295 is refused because it equals (uid_t)-1, which POSIX calls such as setreuid
    // reserve for "leave unchanged".
    if (value > 0xFFFFFFFEull) {
        return false;
    }
    *uid = static_cast<uint32_t>(value);
    return true;
}

uint32_t SplitPath(const std::string& path, std::vector<std::string>* names) {
    names->clear();
    std::string current;
    // Ends the element being collected. "\a\b\" gives {a, b}, but "a\\b" and "a\\" fail: the
    // second separator finds current empty while names already holds "a".
    auto flush = [&](bool last) -> bool {
        if (current.empty()) {
            // Leading and trailing separators are tolerated; an empty element inside the path is not.
            return last || names->empty();
        }
        // Counted in UTF-16 units, not bytes: "é" is two bytes of UTF-8 but one unit.
        if (Utf8ToUtf16(current).size() > kMaxKeyNameUnits) {
            return false;
        }
        names->push_back(current);
        current.clear();
        return true;
    };
    for (size_t i = 0; i < path.size(); ++i) {
        char c = path[i];
        if (c == '\0') {
            return kErrorInvalidParameter;
        }
        if (c == '\\' || c == '/') {
            if (!flush(false)) {
                return kErrorInvalidParameter;
            }
            continue;
        }
        current.push_back(c);
    }
    if (!flush(true) || names->size() > kMaxDepth) {
        return kErrorInvalidParameter;
    }
    return kErrorSuccess;
}

template <size_t N> void Prepend(std::vector<std::string>* names, const char* const (&prefix)[N]) {
    names->insert(names->begin(), prefix, prefix + N);
}

} // namespace

std::string RegistryLocation::Path() const {
    std::string out;
    for (const std::string& name : names) {
        if (!out.empty()) {
            out.push_back('\\');
        }
        out += name;
    }
    return out;
}

std::string UserHive(uint32_t uid) {
    return kUserHivePrefix + std::to_string(uid);
}

uint32_t ResolveLocation(Root root, const std::string& path, View view, RegistryLocation* location) {
    RegistryLocation out;
    uint32_t error = SplitPath(path, &out.names);
    if (error != kErrorSuccess) {
        return error;
    }
    // Runs before the aliases add their prefixes, so it tests the caller's own first element.
    // "Software\Vendor" becomes "Software\Wow6432Node\Vendor"; a path that already names the node
    // is left alone, which avoids inserting it twice.
    if (view == View::Wow64_32 && (root == Root::LocalMachine || root == Root::CurrentUser) && !out.names.empty() &&
        FoldName(out.names[0]) == kSoftware &&
        (out.names.size() < 2 || FoldName(out.names[1]) != FoldName(kWow64Node))) {
        out.names.insert(out.names.begin() + 1, kWow64Node);
    }
    switch (root) {
    case Root::LocalMachine:
        out.hive = kMachineHive;
        break;
    case Root::ClassesRoot:
        out.hive = kMachineHive;
        Prepend(&out.names, kClassesPath);
        break;
    case Root::CurrentConfig:
        out.hive = kMachineHive;
        Prepend(&out.names, kCurrentConfigPath);
        break;
    case Root::CurrentUser:
        out.perUser = true;
        out.ownerUid = static_cast<uint32_t>(::getuid());
        out.hive = UserHive(out.ownerUid);
        break;
    case Root::Users: {
        uint32_t uid = 0;
        // "1000\Software" becomes "Software" in hive "HKCU:1000", the same place that user reaches
        // through CurrentUser. An empty path or a non-numeric first element stays in the shared
        // hive.
        if (!out.names.empty() && ParseUid(out.names[0], &uid)) {
            out.perUser = true;
            out.ownerUid = uid;
            out.hive = UserHive(uid);
            out.names.erase(out.names.begin());
        } else {
            out.hive = kUsersHive;
        }
        break;
    }
    default:
        return kErrorInvalidParameter;
    }
    // Checked again because the view and the aliases can lengthen a path that SplitPath accepted.
    if (out.names.size() > kMaxDepth) {
        return kErrorInvalidParameter;
    }
    for (size_t i = 0; i < out.names.size(); ++i) {
        if (i > 0) {
            out.folded.push_back('\\');
        }
        out.folded += FoldName(out.names[i]);
    }
    *location = std::move(out);
    return kErrorSuccess;
}

// A user's tree is closed to other non-administrators even for reading; the shared hives are
// readable by everyone and writable by administrators.
uint32_t CheckAccess(const RegistryLocation& location, bool write) {
    if (location.perUser) {
        if (location.ownerUid == static_cast<uint32_t>(::getuid()) || IsAdministrator()) {
            return kErrorSuccess;
        }
        return kErrorAccessDenied;
    }
    if (!write || IsAdministrator()) {
        return kErrorSuccess;
    }
    return kErrorAccessDenied;
}

// An empty name passes.
uint32_t CheckValueName(const std::string& name) {
    if (name.find('\0') != std::string::npos || Utf8ToUtf16(name).size() > kMaxValueNameUnits) {
        return kErrorInvalidParameter;
    }
    return kErrorSuccess;
}

} // namespace registry
} // namespace platform
