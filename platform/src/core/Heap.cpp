/*
 * Builds private heaps on malloc, each with a set of its live blocks. HeapAlloc stores the size in
 * front of the user pointer, enters the pointer in the set and counts its bytes. HeapFree undoes
 * this once it has found the pointer there, and HeapDestroy releases whatever is left. Outcomes go
 * out through the return value together with SetLastError.
 */
#include "platform/Heap.h"

#include "platform/WinError.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_set>

namespace platform {

struct PrivateHeapData {
    uint32_t options = 0;
    size_t maximumSize = 0;
    size_t liveBytes = 0;
    std::mutex lock;
    // The live blocks by their user pointer, so that a foreign or released pointer is refused, not freed.
    std::unordered_set<void*> blocks;
};

namespace {
// Each block carries its size in front of it.
constexpr size_t kBlockHeader = 16;

// Reads memory in front of the block, so HeapFree looks the pointer up in the set before calling
// this.
size_t blockSize(const void* block) {
    size_t size = 0;
    std::memcpy(&size, static_cast<const unsigned char*>(block) - kBlockHeader, sizeof(size));
    return size;
}

// Holds the heap's lock for a scope, unless the heap was created with kHeapNoSerialize and its
// callers do the serializing. The options must not change while a guard lives, or lock and unlock
// would not pair up.
class HeapGuard {
public:
    explicit HeapGuard(PrivateHeapData* heap) : heap_(heap) {
        if ((heap_->options & kHeapNoSerialize) == 0) {
            heap_->lock.lock();
        }
    }
    ~HeapGuard() {
        if ((heap_->options & kHeapNoSerialize) == 0) {
            heap_->lock.unlock();
        }
    }
    HeapGuard(const HeapGuard&) = delete;
    HeapGuard& operator=(const HeapGuard&) = delete;

private:
    PrivateHeapData* heap_;
};
} // namespace

HANDLE_HEAP HeapCreate(uint32_t options, size_t /*initialSize*/, size_t maximumSize) {
    auto* heap = new (std::nothrow) PrivateHeapData();
    if (heap == nullptr) {
        SetLastError(kErrorNotEnoughMemory);
        return nullptr;
    }
    heap->options = options;
    heap->maximumSize = maximumSize;
    SetLastError(kErrorSuccess);
    return heap;
}

bool HeapDestroy(HANDLE_HEAP heap) {
    if (heap == nullptr) {
        SetLastError(kErrorInvalidHandle);
        return false;
    }
    // No guard is taken, since the mutex dies with the heap: no other thread may still be using
    // it.
    for (void* block : heap->blocks) {
        std::free(static_cast<unsigned char*>(block) - kBlockHeader);
    }
    delete heap;
    SetLastError(kErrorSuccess);
    return true;
}

void* HeapAlloc(HANDLE_HEAP heap, uint32_t flags, size_t size) {
    if (heap == nullptr) {
        SetLastError(kErrorInvalidHandle);
        return nullptr;
    }
    HeapGuard guard(heap);
    // A maximumSize of 0 means no limit. With a limit of 100 and 60 live bytes, a request for 40
    // passes and one for 41 is refused; headers are not counted.
    if (size > SIZE_MAX - kBlockHeader || (heap->maximumSize != 0 && heap->liveBytes + size > heap->maximumSize)) {
        SetLastError(kErrorNotEnoughMemory);
        return nullptr;
    }
    auto* raw = static_cast<unsigned char*>((flags & kHeapZeroMemory) != 0 ? std::calloc(1, size + kBlockHeader)
                                                                           : std::malloc(size + kBlockHeader));
    if (raw == nullptr) {
        SetLastError(kErrorNotEnoughMemory);
        return nullptr;
    }
    std::memcpy(raw, &size, sizeof(size));
    void* block = raw + kBlockHeader;
    // The insert can throw when memory runs out; the raw block is then returned before liveBytes
    // has counted it.
    try {
        heap->blocks.insert(block);
    } catch (...) {
        std::free(raw);
        SetLastError(kErrorNotEnoughMemory);
        return nullptr;
    }
    heap->liveBytes += size;
    SetLastError(kErrorSuccess);
    return block;
}

bool HeapFree(HANDLE_HEAP heap, uint32_t /*flags*/, void* block) {
    if (heap == nullptr) {
        SetLastError(kErrorInvalidHandle);
        return false;
    }
    HeapGuard guard(heap);
    auto found = heap->blocks.find(block);
    if (block == nullptr || found == heap->blocks.end()) {
        SetLastError(kErrorInvalidParameter);
        return false;
    }
    heap->blocks.erase(found);
    // The size must be read before free releases the header.
    heap->liveBytes -= blockSize(block);
    std::free(static_cast<unsigned char*>(block) - kBlockHeader);
    SetLastError(kErrorSuccess);
    return true;
}

} // namespace platform
