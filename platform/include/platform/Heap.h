#pragma once
// Private heaps: a heap is a handle that blocks are taken from and given back to, each block remembering the
// heap it came from. As on the designed platform a heap made with kHeapNoSerialize leaves locking to its
// caller; the others lock each call. Calls that fail return null/false and leave the reason in
// platform::GetLastError(): kErrorInvalidHandle for a null heap, kErrorInvalidParameter for a block that is not
// a live block of that heap, kErrorNotEnoughMemory when memory runs out. Nothing throws.
#include <cstddef>
#include <cstdint>

namespace platform {

struct PrivateHeapData;
using HANDLE_HEAP = PrivateHeapData*;

constexpr uint32_t kHeapNoSerialize = 0x00000001; // HEAP_NO_SERIALIZE
constexpr uint32_t kHeapZeroMemory = 0x00000008;  // HEAP_ZERO_MEMORY

// A new heap. initialSize is a hint; maximumSize 0 lets the heap grow as long as memory lasts, otherwise the
// live bytes of the heap stay at or below it. Null on failure.
HANDLE_HEAP HeapCreate(uint32_t options, size_t initialSize, size_t maximumSize);
// Frees every block still live and the heap itself. False for a null heap.
bool HeapDestroy(HANDLE_HEAP heap);
// A block of size bytes (zero-filled with kHeapZeroMemory; a block of 0 bytes is a distinct pointer), or null.
void* HeapAlloc(HANDLE_HEAP heap, uint32_t flags, size_t size);
// Gives a block back. False, with kErrorInvalidParameter, for null or a pointer that is no live block of heap.
bool HeapFree(HANDLE_HEAP heap, uint32_t flags, void* block);

} // namespace platform
