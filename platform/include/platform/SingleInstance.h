#pragma once
// One running instance of a program per name on the machine, and a small shared block through which a later
// instance hands its request (a command line, say) to the running one.
//
// The name's files live in <root>/run/single/: "<name>.lock", whose exclusive flock marks the owner (the kernel
// drops it when the owner ends in any way, so a crashed owner never leaves it held, and it is close-on-exec so
// no program the owner starts keeps it), and "<name>.shm", a memory-mapped block of kBlockSize bytes
// (32-bit fields in the machine's byte order, as the block never leaves the machine: magic "KYSI", layout 1,
// owner pid, posted count, taken count, text length, then the text) guarded by a short flock of its own.
// An object may be used from several threads.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class SingleInstance {
public:
    static constexpr size_t kBlockSize = 4096;
    static constexpr size_t kMessageCapacity = kBlockSize - 24; // bytes of text one post can carry

    // Releases ownership (when owner) and unmaps the block.
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Opens the instance lock of name ("Global\" and "Local\" prefixes are part of the name) and takes it when
    // nobody holds it. The result is the owner or a later instance (IsOwner() false: "already running").
    // Null only when the files cannot be made or mapped; *error then holds kErrorInvalidName (empty name or a
    // NUL), kErrorAccessDenied or kErrorNoSystemResources. Never blocks.
    static std::unique_ptr<SingleInstance> Acquire(const std::string& name, uint32_t* error = nullptr);

    bool IsOwner() const { return owner_; }

    // A later instance tries again to become the owner (the first one may have ended). True when it is now.
    bool TryTakeOwnership();

    // The pid the current owner recorded; 0 when there is none.
    uint32_t OwnerPid() const;

    // Leaves text for the owner, waiting up to timeoutMs while an earlier post has not been taken yet.
    // False with GetLastError(): kErrorInvalidParameter (longer than kMessageCapacity), kErrorFileNotFound (no
    // owner holds the lock), kErrorTimeout (the earlier post was not taken in time).
    bool Post(const std::string& text, uint32_t timeoutMs = 1000);

    // Owner: takes the text posted since the last take. False when there is none.
    bool Take(std::string* text);

    // Owner: waits up to timeoutMs (kInfinite: no limit) until a post is waiting. True when one is.
    // Costs nothing while waiting (a futex on the shared posted count).
    bool WaitForPost(uint32_t timeoutMs);

private:
    SingleInstance() = default;
    bool BecomeOwnerNoLock();

    std::string name_;
    int lockFd_ = -1;
    int blockFd_ = -1;
    unsigned char* block_ = nullptr;
    bool owner_ = false;
    class Guard;
    std::unique_ptr<Guard> guard_;
};

} // namespace platform
