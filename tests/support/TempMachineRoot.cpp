/*
 * Creates uniquely named temporary folders and deletes folder trees, and builds the scoped machine
 * root on both. The constructor makes the folder, remembers the old KYVERN_ROOT and then replaces
 * it; the destructor puts the variable back before it removes the tree.
 */
#include "TempMachineRoot.h"

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace kyvtest {

std::string MakeTempFolder(const std::string& prefix) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/" + prefix + "XXXXXX";
    // mkdtemp writes the final name over the X's, so it gets a copy and pattern stays intact for
    // the error text.
    std::string buffer = pattern;
    if (::mkdtemp(buffer.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed for " + pattern + ": " + std::strerror(errno));
    }
    return buffer;
}

bool RemoveTree(const std::string& path) {
    DIR* dir = ::opendir(path.c_str());
    if (dir != nullptr) {
        while (dirent* entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) {
                continue;
            }
            std::string child = path + "/" + entry->d_name;
            struct stat st;
            // lstat does not follow links: a symbolic link to a folder is unlinked itself, and its
            // target keeps its contents.
            if (::lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
                RemoveTree(child);
            } else {
                ::unlink(child.c_str());
            }
        }
        ::closedir(dir);
    }
    // A path that was never there counts as gone.
    return ::rmdir(path.c_str()) == 0 || errno == ENOENT;
}

TempMachineRoot::TempMachineRoot() {
    path_ = MakeTempFolder("kyvroot.");
    const char* previous = std::getenv("KYVERN_ROOT");
    if (previous != nullptr) {
        hadPrevious_ = true;
        previous_ = previous;
    }
    ::setenv("KYVERN_ROOT", path_.c_str(), 1);
}

TempMachineRoot::~TempMachineRoot() {
    if (hadPrevious_) {
        ::setenv("KYVERN_ROOT", previous_.c_str(), 1);
    } else {
        ::unsetenv("KYVERN_ROOT");
    }
    RemoveTree(path_);
}

std::string BinDir() {
    const char* dir = std::getenv("KYV_TEST_BIN_DIR");
    // An empty variable counts as unset.
    return dir != nullptr && *dir ? dir : KYV_BUILD_BIN_DIR;
}

std::string TestsDir() {
    return KYV_BUILD_TESTS_DIR;
}

} // namespace kyvtest
