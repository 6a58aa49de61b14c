/*
 * Keeps one byte buffer that is either allocated here or borrowed from a caller, with notOwned_
 * deciding whether release frees it. Both allocate and setBuffer drop the current buffer first, so
 * a failure in either leaves the manager empty. Byte access is checked against size_.
 */
#include "kyvprn/processor/raw/datamanager/GDMemoryManager.h"

#include "kyvprn/processor/raw/Allocator.h"

#include <cstring>
#include <new>

namespace kyvprn {
namespace processor {
namespace raw {
namespace datamanager {

GDMemoryManager::GDMemoryManager() {
    Allocator::trace(
        u"[RAWPROCESSOR] [GDMemoryManager::GDMemoryManager] [Object LifeLine] [+GDMemoryManager (%lx)]\r\n", this);
}

GDMemoryManager::~GDMemoryManager() {
    release();
    Allocator::trace(
        u"[RAWPROCESSOR] [GDMemoryManager::~GDMemoryManager] [Object LifeLine] [-GDMemoryManager (%lx)]\r\n", this);
}

void GDMemoryManager::release() {
    if (notOwned_ == 0) {
        Allocator::dealloc(buffer_);
    }
    buffer_ = nullptr;
    size_ = 0;
    // Marking the empty state as not owned makes a second release harmless, and lets setBuffer
    // borrow without touching the flag.
    notOwned_ = 1;
}

bool GDMemoryManager::allocate(uint32_t size, uint8_t fill) {
    Allocator::trace(u"[GDMemoryManager::allocate] [ptr:%lx, sz:%lu]\r\n", this, size);
    release();
    // Size zero counts as success and leaves a null buffer.
    if (size == 0) {
        return true;
    }
    auto* buffer = static_cast<uint8_t*>(Allocator::alloc(size));
    if (buffer == nullptr) {
        Allocator::trace(u"[GDMemoryManager::allocate] [WARNING - Failed (ptr:%lx, sz:%lu)]\r\n", this, size);
        return false;
    }
    std::memset(buffer, fill, size);
    buffer_ = buffer;
    size_ = size;
    notOwned_ = 0;
    return true;
}

uint8_t* GDMemoryManager::at(uint32_t offset) {
    return offset < size_ ? buffer_ + offset : nullptr;
}

// The caller owns the copy, which comes from Allocator::alloc. Null means either an empty manager
// or a failed allocation.
uint8_t* GDMemoryManager::copyBuffer() const {
    if (buffer_ == nullptr) {
        return nullptr;
    }
    auto* copy = static_cast<uint8_t*>(Allocator::alloc(size_));
    if (copy != nullptr) {
        std::memcpy(copy, buffer_, size_);
    }
    return copy;
}

bool GDMemoryManager::setBuffer(uint8_t* buffer, uint32_t size) {
    Allocator::trace(u"[GDMemoryManager::setBuffer] [ptr:%lx, buff:%lx, sz:%lu]\r\n", this, buffer, size);
    release();
    if (buffer == nullptr && size != 0) {
        Allocator::trace(u"[GDMemoryManager::setBuffer] [WARNING - Failed (ptr:%lx, sz:%lu)]\r\n", this, size);
        return false;
    }
    // The buffer stays the caller's, since release has just set notOwned_ to 1; it must outlive
    // its use here.
    buffer_ = buffer;
    size_ = buffer == nullptr ? 0 : size;
    return true;
}

// The copy always owns its bytes, even when this manager only borrows them.
IGDataMemoryManager* GDMemoryManager::clone() const {
    auto* copy = new (std::nothrow) GDMemoryManager();
    if (copy == nullptr) {
        return nullptr;
    }
    if (!copy->allocate(size_, 0)) {
        Allocator::trace(u"[GDMemoryManager::clone] [MEM] [GDMemoryManager FREE - \tPTR: %lx]\r\n", copy);
        delete copy;
        return nullptr;
    }
    if (size_ != 0) {
        std::memcpy(copy->buffer_, buffer_, size_);
    }
    return copy;
}

uint8_t GDMemoryManager::getByte(uint32_t offset) const {
    return offset < size_ ? buffer_[offset] : 0;
}

bool GDMemoryManager::setByte(uint32_t offset, uint8_t value) {
    if (offset >= size_) {
        return false;
    }
    buffer_[offset] = value;
    return true;
}

// Bytes past the end read as 0: with 4 zero bytes, start 2 and count 4 match value 0 but no other
// value. A count of 0 is true.
bool GDMemoryManager::isFilledWith(uint32_t start, uint32_t count, uint8_t value) const {
    // The 64-bit index keeps start + count from wrapping. Indexes above UINT32_MAX are clamped to
    // it, an offset that is never below size_ and so reads as 0.
    for (uint64_t i = start; i < uint64_t(start) + count; ++i) {
        if (getByte(i > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(i)) != value) {
            return false;
        }
    }
    return true;
}

IGDataMemoryManager* buildMemoryManager() {
    auto* manager = new (std::nothrow) GDMemoryManager();
    Allocator::trace(u"[RAWPROCESSOR] [MemoryManagerFactory::build] [MEM] [ALLOC - NEW GDMemoryManager \tPTR: %lx]\r\n",
                     manager);
    return manager;
}

} // namespace datamanager
} // namespace raw
} // namespace processor
} // namespace kyvprn
