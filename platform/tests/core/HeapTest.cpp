/*
 * Exercises the heap calls through their results and the last error. A block belongs to the heap
 * that made it and can be released once, and a heap's maximum size limits the bytes live in it at
 * one time. Each test makes its own heaps and destroys them at its end.
 */
#include "platform/Heap.h"
#include "platform/WinError.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(HeapTest, BlocksComeFromTheirHeapAndGoBackOnce) {
    HANDLE_HEAP heap = HeapCreate(kHeapNoSerialize, 0, 0);
    ASSERT_NE(heap, nullptr);
    auto* block = static_cast<unsigned char*>(HeapAlloc(heap, kHeapZeroMemory, 64));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 64; ++i) {
        ASSERT_EQ(block[i], 0);
    }
    // Zero bytes is a valid request and yields a distinct block, not null.
    void* empty = HeapAlloc(heap, 0, 0);
    EXPECT_NE(empty, nullptr);
    EXPECT_NE(empty, block);

    // A block of another heap, a released block and null are refused, not freed.
    HANDLE_HEAP other = HeapCreate(0, 0, 0);
    void* foreign = HeapAlloc(other, 0, 8);
    EXPECT_FALSE(HeapFree(heap, 0, foreign));
    EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
    EXPECT_TRUE(HeapFree(heap, 0, block));
    EXPECT_FALSE(HeapFree(heap, 0, block));
    EXPECT_FALSE(HeapFree(heap, 0, nullptr));
    EXPECT_FALSE(HeapFree(nullptr, 0, foreign));
    EXPECT_EQ(GetLastError(), kErrorInvalidHandle);
    EXPECT_TRUE(HeapFree(other, 0, foreign));

    // Destroying a heap frees what is still live in it.
    EXPECT_TRUE(HeapDestroy(other));
    EXPECT_TRUE(HeapDestroy(heap));
    EXPECT_FALSE(HeapDestroy(nullptr));
}

TEST(HeapTest, MaximumSizeBoundsTheLiveBytes) {
    HANDLE_HEAP heap = HeapCreate(0, 0, 100);
    ASSERT_NE(heap, nullptr);
    void* a = HeapAlloc(heap, 0, 60);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(HeapAlloc(heap, 0, 41), nullptr);
    EXPECT_EQ(GetLastError(), kErrorNotEnoughMemory);
    void* b = HeapAlloc(heap, 0, 40);
    EXPECT_NE(b, nullptr);
    EXPECT_TRUE(HeapFree(heap, 0, a));
    // With a freed, 40 bytes are live and 60 more reach the maximum of 100 exactly; 60 + 41 above
    // was 101.
    EXPECT_NE(HeapAlloc(heap, 0, 60), nullptr);
    // Added to the 100 live bytes, SIZE_MAX would wrap around to 99, under the limit.
    EXPECT_EQ(HeapAlloc(heap, 0, SIZE_MAX), nullptr);
    EXPECT_TRUE(HeapDestroy(heap));
}
