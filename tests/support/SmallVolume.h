#pragma once
// A file system of its own over a test's folder (its machine root, say): a small tmpfs that the test fills to
// the last byte and frees again, and a read-only view of the folder.
//
// The mounts are made in a mount namespace of the test's own, which the test's main thread enters at the
// first SmallVolume and every program it starts afterwards shares: nothing of them is seen by the rest of the
// machine, and they go with the last process of the namespace however the test ends. The object unmounts
// them itself when it goes. Where mounting is not allowed (no CAP_SYS_ADMIN) Ok() is false and Why() says why,
// for the test to skip with.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sqlite3.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace voltest {

class SmallVolume {
public:
    // A tmpfs of bytes (rounded up to whole pages) over folder, whose own contents it hides while mounted.
    SmallVolume(std::string folder, size_t bytes) : folder_(std::move(folder)) {
        if (!EnterOwnNamespace(&why_)) {
            return;
        }
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0770";
        if (::mount("kyvtest", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
            why_ = "cannot mount a tmpfs on " + folder_ + ": " + std::strerror(errno);
            return;
        }
        mounts_ = 1;
    }

    ~SmallVolume() {
        Free();
        while (mounts_ > 0) {
            if (::umount2(folder_.c_str(), 0) != 0) {
                ::umount2(folder_.c_str(), MNT_DETACH); // a file still open in it: gone once closed
            }
            --mounts_;
        }
    }

    SmallVolume(const SmallVolume&) = delete;
    SmallVolume& operator=(const SmallVolume&) = delete;

    bool Ok() const { return mounts_ > 0; }
    const std::string& Why() const { return why_; }

    // Takes every byte left with one file; true when the volume is full (a write of one byte more fails with
    // ENOSPC).
    bool Fill() {
        const std::string path = folder_ + "/.filler";
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0) {
            return false;
        }
        std::vector<char> chunk(64 * 1024, 'F');
        for (size_t size = chunk.size(); size > 0;) {
            ssize_t n = ::write(fd, chunk.data(), size);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                if (errno != ENOSPC) {
                    break;
                }
                size /= 2; // the last pages take smaller writes
            }
        }
        const char one = 'F';
        bool full = ::write(fd, &one, 1) < 0 && errno == ENOSPC;
        ::close(fd);
        filled_ = true;
        return full;
    }

    // Gives back what Fill took.
    void Free() {
        if (filled_) {
            ::unlink((folder_ + "/.filler").c_str());
            filled_ = false;
        }
    }

    // The folder as a read-only view of itself (files already open for writing stay writable); true when made.
    bool MakeReadOnly() {
        if (::mount(folder_.c_str(), folder_.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            why_ = "cannot bind " + folder_ + ": " + std::strerror(errno);
            return false;
        }
        ++mounts_;
        if (::mount(nullptr, folder_.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
            why_ = "cannot make " + folder_ + " read-only: " + std::strerror(errno);
            return false;
        }
        return true;
    }

    // Undoes MakeReadOnly.
    void MakeWritable() {
        if (mounts_ > 1 && ::umount2(folder_.c_str(), MNT_DETACH) == 0) {
            --mounts_;
        }
    }

private:
    // The calling thread (and whatever it starts from now on) in a mount namespace of its own that sees the
    // machine's later mounts but shows none of its own to the machine.
    static bool EnterOwnNamespace(std::string* why) {
        static std::string failure = [] {
            if (::unshare(CLONE_NEWNS) != 0) {
                return std::string("no mount namespace of its own: ") + std::strerror(errno);
            }
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_SLAVE, nullptr) != 0) {
                return std::string("cannot keep mounts to this namespace: ") + std::strerror(errno);
            }
            return std::string();
        }();
        *why = failure;
        return failure.empty();
    }

    std::string folder_;
    std::string why_;
    int mounts_ = 0; // made over folder_, the tmpfs first
    bool filled_ = false;
};

// What SQLite's own check says of a database file ("ok" when whole), read without changing it.
inline std::string IntegrityOf(const std::string& path) {
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* check = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr) == SQLITE_OK &&
            sqlite3_step(check) == SQLITE_ROW) {
            result = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
        }
        sqlite3_finalize(check);
    }
    sqlite3_close_v2(db);
    return result;
}

} // namespace voltest
