#include "ChannelMemo.h"

#include "platform/DebugOutput.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace portmem {

namespace {

constexpr off_t kMarkOffset = ChannelMemo::kMarkOffset;
// Longest frame kept (a status frame is a few dozen bytes).
constexpr size_t kMaxFrame = 4096;
constexpr char kMagic[4] = {'K', 'P', 'S', '1'};
constexpr size_t kBootIdSize = 36;
// magic, boot id, frame length (2 bytes, big-endian), frame.
constexpr size_t kHeaderSize = sizeof kMagic + kBootIdSize + 2;

const std::string& BootId() {
    static const std::string id = [] {
        std::ifstream file("/proc/sys/kernel/random/boot_id");
        std::string text;
        std::getline(file, text);
        text.resize(kBootIdSize, ' ');
        return text;
    }();
    return id;
}

bool LockRange(int fd, short type, off_t start, off_t length, bool wait) {
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = start;
    range.l_len = length;
    for (;;) {
        if (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &range) == 0) {
            return true;
        }
        if (errno != EINTR) {
            return false;
        }
    }
}

std::string MemoPath(const std::string& lockPath) {
    const std::string suffix = ".lock";
    if (lockPath.size() > suffix.size() &&
        lockPath.compare(lockPath.size() - suffix.size(), suffix.size(), suffix) == 0) {
        return lockPath.substr(0, lockPath.size() - suffix.size()) + ".status";
    }
    return lockPath + ".status";
}

} // namespace

ChannelMemo::ChannelMemo(const std::string& lockPath) : path_(MemoPath(lockPath)) {}

ChannelMemo::~ChannelMemo() {
    if (fd_ >= 0) {
        ::close(fd_); // drops the mark with the descriptor
    }
}

bool ChannelMemo::Open() {
    if (fd_ >= 0) {
        return true;
    }
    if (failed_) {
        return false;
    }
    // As the lock file: shared by every user of the machine's group; one that may only read it still sees the
    // marks and the frame.
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0660);
    writable_ = fd_ >= 0;
    if (fd_ < 0 && errno == EACCES) {
        fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    }
    if (fd_ < 0) {
        platform::OutputDebugLine("portmem: status memo " + path_ + " cannot be opened (" + std::strerror(errno) +
                                  "); status readings wait for the exchanges on the device");
        failed_ = true;
        return false;
    }
    struct stat info {};
    if (writable_ && fstat(fd_, &info) == 0 && info.st_uid == geteuid() && (info.st_mode & 0660) != 0660) {
        fchmod(fd_, 0660);
    }
    return true;
}

bool ChannelMemo::Mark() {
    if (marked_) {
        return true;
    }
    // A read lock: it conflicts with no other mark, only with the probe of MarkedByAnother.
    marked_ = Open() && LockRange(fd_, F_RDLCK, kMarkOffset, 1, false);
    return marked_;
}

void ChannelMemo::Unmark() {
    if (marked_) {
        LockRange(fd_, F_UNLCK, kMarkOffset, 1, false);
        marked_ = false;
    }
}

bool ChannelMemo::MarkedByAnother() {
    if (!Open()) {
        return false;
    }
    // The locks of this descriptor never conflict with its own probe: only other links' marks answer.
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = kMarkOffset;
    probe.l_len = 1;
    return ::fcntl(fd_, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

void ChannelMemo::Remember(const std::vector<uint8_t>& trailer) {
    if (trailer.empty() || trailer.size() > kMaxFrame || !Open() || !writable_) {
        return;
    }
    std::vector<uint8_t> record(kHeaderSize + trailer.size());
    std::memcpy(record.data(), kMagic, sizeof kMagic);
    std::memcpy(record.data() + sizeof kMagic, BootId().data(), kBootIdSize);
    record[kHeaderSize - 2] = static_cast<uint8_t>(trailer.size() >> 8);
    record[kHeaderSize - 1] = static_cast<uint8_t>(trailer.size() & 0xFF);
    std::memcpy(record.data() + kHeaderSize, trailer.data(), trailer.size());
    // Under a write lock of the frame's range, so that a reader never sees half of one frame and half of another.
    if (!LockRange(fd_, F_WRLCK, 0, kMarkOffset, true)) {
        return;
    }
    if (::pwrite(fd_, record.data(), record.size(), 0) == static_cast<ssize_t>(record.size())) {
        (void)!::ftruncate(fd_, static_cast<off_t>(record.size()));
    }
    LockRange(fd_, F_UNLCK, 0, kMarkOffset, false);
}

bool ChannelMemo::Recall(std::vector<uint8_t>* trailer) {
    if (!Open() || !LockRange(fd_, F_RDLCK, 0, kMarkOffset, true)) {
        return false;
    }
    uint8_t record[kHeaderSize + kMaxFrame];
    const ssize_t n = ::pread(fd_, record, sizeof record, 0);
    LockRange(fd_, F_UNLCK, 0, kMarkOffset, false);
    if (n < static_cast<ssize_t>(kHeaderSize) || std::memcmp(record, kMagic, sizeof kMagic) != 0 ||
        std::memcmp(record + sizeof kMagic, BootId().data(), kBootIdSize) != 0) {
        return false;
    }
    const size_t length = (static_cast<size_t>(record[kHeaderSize - 2]) << 8) | record[kHeaderSize - 1];
    if (length == 0 || static_cast<size_t>(n) != kHeaderSize + length) {
        return false;
    }
    trailer->assign(record + kHeaderSize, record + kHeaderSize + length);
    return true;
}

} // namespace portmem
