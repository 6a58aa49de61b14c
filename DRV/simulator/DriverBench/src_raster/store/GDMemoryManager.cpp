/*
 * Manages one block of bytes that is either allocated here or lent by a caller, with owned_
 * telling the two apart. allocate and setBuffer both begin with release, so the earlier contents
 * are gone even when they fail. copy and clone make independent duplicates of whichever block is
 * held.
 */
#include "store/GDMemoryManager.h"

#include "infra/Allocator.h"
#include "infra/Trace.h"
#include "platform/WinFormat.h"

#include <cstdio>
#include <cstring>

namespace kyvgdi {

GDMemoryManager::GDMemoryManager() {
    trace("[KYVERN UNIDRIVER][Object LifeLine] +GDMemoryManager (%lx)\r\n", this);
}

GDMemoryManager::~GDMemoryManager() {
    release();
    trace("[KYVERN UNIDRIVER][Object LifeLine] -GDMemoryManager (%lx)\r\n", this);
}

void GDMemoryManager::release() {
    // A lent buffer is only forgotten, never freed. Resetting the members makes a repeated release
    // harmless.
    if (owned_) {
        Allocator::desalloc(buffer_);
    }
    buffer_ = nullptr;
    size_ = 0;
    owned_ = false;
}

bool GDMemoryManager::allocate(size_t size, uint8_t fill) {
    trace("[KYVERN UNIDRIVER][GDMemoryManager::allocate] (ptr:%lx, sz:%lu)\r\n", this, size);
    release();
    // Size 0 is a success that leaves the manager empty, which also lets clone work on an empty
    // one.
    if (size == 0) {
        return true;
    }
    buffer_ = static_cast<uint8_t*>(Allocator::alloc(size, fill));
    if (buffer_ == nullptr) {
        trace("[KYVERN UNIDRIVER][GDMemoryManager::allocate] WARNING - Failed (ptr:%lx, sz:%lu)\r\n", this, size);
        return false;
    }
    size_ = size;
    owned_ = true;
    return true;
}

uint8_t* GDMemoryManager::copy() const {
    if (buffer_ == nullptr) {
        return nullptr;
    }
    // The block comes from Allocator::alloc, so the caller owns it and must give it back through
    // Allocator::desalloc.
    auto* block = static_cast<uint8_t*>(Allocator::alloc(size_));
    if (block != nullptr) {
        std::memcpy(block, buffer_, size_);
    }
    return block;
}

bool GDMemoryManager::setBuffer(uint8_t* address, size_t size) {
    trace("[KYVERN UNIDRIVER][GDMemoryManager::setBuffer] (ptr:%lx, buff:%lx, sz:%lu)\r\n", this, address, size);
    release();
    if (address == nullptr && size != 0) {
        trace("[KYVERN UNIDRIVER][GDMemoryManager::setBuffer] WARNING - Failed (ptr:%lx, sz:%lu)\r\n", this, size);
        return false;
    }
    // owned_ stays false after release, so the lender must keep the buffer alive while it is in
    // use here.
    buffer_ = address;
    size_ = size;
    return true;
}

std::unique_ptr<IGDataMemoryManager> GDMemoryManager::clone() const {
    auto other = std::make_unique<GDMemoryManager>();
    if (!other->allocate(size_, 0)) {
        return nullptr;
    }
    if (size_ > 0) {
        std::memcpy(other->buffer_, buffer_, size_);
    }
    return other;
}

bool GDMemoryManager::isFilledWith(size_t start, size_t count, uint8_t value) const {
    if (count == 0) {
        return true;
    }
    // Testing start first keeps size_ - start from wrapping. With size 10, start 8 and count 4,
    // only 2 bytes remain, so the slower loop runs.
    if (start >= size_ || count > size_ - start) {
        // Bytes beyond the buffer read as 0.
        for (size_t i = 0; i < count; ++i) {
            if (getByte(start + i) != value) {
                return false;
            }
        }
        return true;
    }
    const uint8_t* p = buffer_ + start;
    for (size_t i = 0; i < count; ++i) {
        if (p[i] != value) {
            return false;
        }
    }
    return true;
}

void GDMemoryManager::dump(const std::string& prefix) const {
    // The object's address in the name keeps the dumps of different live managers apart.
    const std::string name = platform::WinFormat("%s_%lx.bin", prefix, this);
    FILE* file = std::fopen(name.c_str(), "wbe");
    if (file == nullptr) {
        return;
    }
    if (size_ > 0) {
        std::fwrite(buffer_, 1, size_, file);
    }
    std::fclose(file);
}

} // namespace kyvgdi
