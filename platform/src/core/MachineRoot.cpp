/*
 * Locates the machine root and the folders and files below it, creating folders on demand and
 * sharing them with the machine group. The root comes from an environment variable or a default
 * and is read again on each call. Before run/ is handed out, the root is prepared once per
 * process: run/ is emptied if its stamp is from another boot, under a lock shared between
 * processes. The last functions find the program's own folder and turn Windows-style module names
 * into the names used here.
 */
#include "platform/MachineRoot.h"

#include "platform/DebugOutput.h"
#include "platform/Path.h"
#include "platform/Security.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <mutex>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The leading 2 is the setgid bit; owner and group get full access, others none.
constexpr mode_t kRootFolderMode = 02770;
constexpr mode_t kRootFileMode = 0660;
constexpr const char* kBootIdFile = "/proc/sys/kernel/random/boot_id";
constexpr const char* kBootStamp = ".bootid";

// A file that cannot be opened gives an empty string, so a run/ without a stamp differs from any
// boot id that was read.
std::string ReadFirstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

bool IsInsideRoot(const std::string& path) {
    std::string root = MachineRoot();
    return path.compare(0, root.size(), root) == 0;
}

// Deletes what it can and goes on after a failure, returning false at the end if anything was
// left. A folder that does not exist counts as removed.
bool RemoveTree(const std::string& path, bool keepTop) {
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) {
        return errno == ENOENT;
    }
    bool ok = true;
    while (dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) {
            continue;
        }
        std::string child = path + "/" + entry->d_name;
        struct stat st;
        // lstat does not follow symlinks: a link to a folder is unlinked itself and its target is
        // left alone.
        if (::lstat(child.c_str(), &st) != 0) {
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            // The recursive call stands first, so it still runs when an earlier entry has failed.
            ok = RemoveTree(child, false) && ok;
        } else if (::unlink(child.c_str()) != 0 && errno != ENOENT) {
            ok = false;
        }
    }
    ::closedir(dir);
    if (!keepTop && ::rmdir(path.c_str()) != 0 && errno != ENOENT) {
        ok = false;
    }
    return ok;
}

// The group first, then the mode: the setgid bit of a folder passes the group on to what is created in it.
void ShareWithGroup(const struct stat& st, mode_t mode, const std::function<int(gid_t)>& changeGroup,
                    const std::function<int(mode_t)>& changeMode) {
    // Changing the mode needs ownership, so entries of other users are left to their owners.
    if (st.st_uid != ::geteuid()) {
        return;
    }
    gid_t group = 0;
    if (MachineGroupId(&group) && st.st_gid != group) {
        (void)changeGroup(group);
    }
    // The mask strips the file type: a folder's 042770 becomes 02770 and compares equal, which
    // saves the call.
    if ((st.st_mode & 07777) != mode) {
        (void)changeMode(mode);
    }
}

// The path is returned even if the folder could not be made; the caller then fails when using it.
std::string Folder(const std::string& relative) {
    std::string path = MachineRoot() + "/" + relative;
    if (!MakeFolders(path)) {
        OutputDebugLine("[platform] cannot create folder \"" + path + "\": " + std::strerror(errno));
    }
    return path;
}

} // namespace

std::string MachineRoot() {
    const char* value = std::getenv(kRootVariable);
    std::string root = (value != nullptr && *value != '\0') ? value : kDefaultRoot;
    // Trailing slashes go, so "/srv/m//" becomes "/srv/m", but a lone "/" stays.
    while (root.size() > 1 && root.back() == '/') {
        root.pop_back();
    }
    return root;
}

bool MakeFolders(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
        return S_ISDIR(st.st_mode);
    }
    std::string parent = FolderOf(path);
    // Parents are made first. The recursion ends at an existing folder, at a relative path without
    // a parent, or at "/", which is its own parent.
    if (!parent.empty() && parent != path && !MakeFolders(parent)) {
        return false;
    }
    mode_t mode = IsInsideRoot(path) ? kRootFolderMode : 0775;
    // EEXIST is no failure: another process may have made the folder since the stat above.
    if (::mkdir(path.c_str(), mode) != 0 && errno != EEXIST) {
        return false;
    }
    if (mode == kRootFolderMode && ::stat(path.c_str(), &st) == 0) {
        // mkdir applies the umask, and the root itself takes its group from nowhere: every user of the group
        // shares it, and the setgid bit hands the group on to everything made below.
        ShareWithGroup(
            st, mode, [&](gid_t group) { return ::chown(path.c_str(), static_cast<uid_t>(-1), group); },
            [&](mode_t m) { return ::chmod(path.c_str(), m); });
    }
    return true;
}

void ShareMachineFile(int fd) {
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        return;
    }
    ShareWithGroup(
        st, kRootFileMode, [&](gid_t group) { return ::fchown(fd, static_cast<uid_t>(-1), group); },
        [&](mode_t m) { return ::fchmod(fd, m); });
}

void ShareMachineFile(const std::string& path) {
    struct stat st;
    // With lstat a symlink is not a regular file, so it is skipped.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return;
    }
    ShareWithGroup(
        st, kRootFileMode, [&](gid_t group) { return ::chown(path.c_str(), static_cast<uid_t>(-1), group); },
        [&](mode_t m) { return ::chmod(path.c_str(), m); });
}

std::string MachineDbPath() {
    // SQLite creates the database file but not its folder. A failure here shows up when the file
    // is opened.
    MakeFolders(MachineRoot());
    return MachineRoot() + "/machine.db";
}

// run/ is checked against the boot id once per process and root before anyone uses it.
static void EnsurePrepared() {
    static std::mutex mutex;
    static std::string preparedRoot;
    std::string root = MachineRoot();
    {
        // The lock is not held during the preparation. Two threads may both get there, but
        // PrepareMachineRoot lets them in one at a time, and the second finds the stamp up to
        // date.
        std::lock_guard<std::mutex> lock(mutex);
        if (preparedRoot == root) {
            return;
        }
    }
    std::string reason;
    if (!PrepareMachineRoot(&reason)) {
        OutputDebugLine("[platform] " + reason);
        // preparedRoot stays unset after a failure, so the next call tries again.
        return;
    }
    std::lock_guard<std::mutex> lock(mutex);
    preparedRoot = root;
}

std::string RunFolder() {
    EnsurePrepared();
    return Folder("run");
}
std::string LogFolder() {
    return Folder("log");
}
std::string DataFolder() {
    return Folder("data");
}
std::string SpoolFolder() {
    return Folder("spool");
}
std::string CertsFolder() {
    return Folder("certs");
}
std::string SystemFolder() {
    return Folder("system");
}
std::string UserHomeFolder() {
    // Named by the real user id, so user 1000 gets home/1000.
    return Folder("home/" + std::to_string(::getuid()));
}
std::string RunSubfolder(const std::string& name) {
    EnsurePrepared();
    return Folder("run/" + name);
}

bool PrepareMachineRoot(std::string* reason) {
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    std::string root = MachineRoot();
    if (!MakeFolders(root)) {
        // errno is saved because building the message may change it, and restored for the caller.
        const int cause = errno;
        if (reason != nullptr) {
            *reason = "cannot create machine root \"" + root + "\": " + std::strerror(cause);
        }
        errno = cause;
        return false;
    }
    // Creating entries in a folder takes both the write and the search permission.
    if (::access(root.c_str(), W_OK | X_OK) != 0) {
        const int cause = errno;
        if (reason != nullptr) {
            *reason = "machine root \"" + root + "\" is not writable: " + std::strerror(cause) +
                      (cause == EACCES ? std::string(" (is the user in the group \"") + kMachineGroup + "\"?)" : "");
        }
        errno = cause;
        return false;
    }
    // Two processes starting at once after a boot must not both wipe run/: the second would remove what the
    // first has already created there. The check-and-wipe runs under an flock on a file in the root.
    std::string lockPath = root + "/.root.lock";
    int lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kRootFileMode);
    if (lockFd >= 0) {
        ShareMachineFile(lockFd);
        ::flock(lockFd, LOCK_EX);
    }
    // Releases the lock at the end of the function, after the stamp is in place, so a waiting
    // process reads the new stamp and leaves run/ alone.
    struct LockRelease {
        int fd;
        ~LockRelease() {
            if (fd >= 0) {
                ::flock(fd, LOCK_UN);
                ::close(fd);
            }
        }
    } release{lockFd};
    // RunFolder must not be used here: it would come back into this function and block on the
    // mutex already held.
    std::string run = Folder("run");
    std::string bootId = ReadFirstLine(kBootIdFile);
    std::string stampPath = run + "/" + kBootStamp;
    std::string recorded = ReadFirstLine(stampPath);
    if (recorded != bootId) {
        // Nothing under run/ survives a reboot: stale sockets, event slots and pid files would lie.
        RemoveTree(run, true);
        // The stamp is written under a temporary name and renamed, so a half-written one is not
        // seen. It goes in after the wipe: a process that dies in between leaves no current stamp,
        // and the next start wipes again.
        std::string tmp = stampPath + ".tmp" + std::to_string(::getpid());
        {
            std::ofstream out(tmp);
            out << bootId << "\n";
        }
        ShareMachineFile(tmp);
        ::rename(tmp.c_str(), stampPath.c_str());
    }
    for (const char* sub : {"log", "data", "spool", "certs"}) {
        MakeFolders(root + "/" + sub);
    }
    return true;
}

std::string ProgramFolder() {
    const char* value = std::getenv(kProgramDirVariable);
    if (value != nullptr && *value != '\0') {
        std::string folder = NormalizePath(value);
        while (folder.size() > 1 && folder.back() == '/') {
            folder.pop_back();
        }
        return folder;
    }
    char buffer[4096];
    // readlink does not terminate the string, so one byte is kept free for the zero.
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (n <= 0) {
        return ".";
    }
    buffer[n] = '\0';
    return FolderOf(buffer);
}

// Maps a module name to a file, relative to the program folder unless it has an absolute path.
// "bin\Tool.EXE" becomes bin/Tool, and "x.dll" becomes libx.so if that exists, otherwise x.so.
// Other names keep their form.
std::string ProgramFile(const std::string& name) {
    std::string normalized = NormalizePath(name);
    std::string folder = ProgramFolder();
    std::string base = FileNameOf(normalized);
    std::string sub = FolderOf(normalized);
    std::string dir = sub.empty() ? folder : (sub.front() == '/' ? sub : JoinPath(folder, sub));
    // Only the text is lowercased, so the suffix must be given in lower case.
    auto endsWith = [](const std::string& text, const std::string& suffix) {
        if (text.size() < suffix.size()) {
            return false;
        }
        for (size_t i = 0; i < suffix.size(); ++i) {
            char a = text[text.size() - suffix.size() + i];
            if (std::tolower(static_cast<unsigned char>(a)) != suffix[i]) {
                return false;
            }
        }
        return true;
    };
    if (endsWith(base, ".exe")) {
        return JoinPath(dir, base.substr(0, base.size() - 4));
    }
    if (endsWith(base, ".dll")) {
        std::string stem = base.substr(0, base.size() - 4);
        std::string lib = JoinPath(dir, "lib" + stem + ".so");
        if (PathExists(lib)) {
            return lib;
        }
        return JoinPath(dir, stem + ".so");
    }
    return JoinPath(dir, base);
}

} // namespace platform
