/*
 * Checks the allocator's zero filling, its live and surplus counts and its trace output. The
 * counters and the heap are static state shared by the whole process, so a test either compares
 * with a count taken beforehand or skips itself when earlier allocations have spoilt its start.
 * Each test first sets up a ProcessorRoot, whose argument is the trace switch's registry value,
 * and reads the trace lines back through it.
 */
#include "ProcessorTestSupport.h"

#include "kyvprn/processor/raw/Allocator.h"

#include "platform/Registry.h"

#include <gtest/gtest.h>

using kyvprn::processor::raw::Allocator;

namespace {

TEST(RawAllocator, BlocksAreZeroFilledAndCounted) {
    rawtest::ProcessorRoot root(-1);
    const uint32_t before = Allocator::liveCount();
    auto* a = static_cast<uint8_t*>(Allocator::alloc(4096));
    // A request for zero bytes still yields a distinct block that is counted and has to be
    // released.
    auto* b = static_cast<uint8_t*>(Allocator::alloc(0));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    for (int i = 0; i < 4096; ++i) {
        ASSERT_EQ(a[i], 0) << i;
    }
    EXPECT_EQ(Allocator::liveCount(), before + 2);
    Allocator::dealloc(a);
    Allocator::dealloc(b);
    // Releasing null must not count: the two real releases already bring the count back to its
    // start.
    Allocator::dealloc(nullptr);
    EXPECT_EQ(Allocator::liveCount(), before);
}

TEST(RawAllocator, ReleaseWithoutHeapIsTracedAndFreesNothing) {
    rawtest::ProcessorRoot root(1);
    if (Allocator::heapCreated()) {
        GTEST_SKIP() << "needs a process of its own (as ctest runs it)";
    }
    int local = 0;
    Allocator::dealloc(&local);
    EXPECT_TRUE(root.logged("dealloc: [fail] [allocator not created]"));
    EXPECT_EQ(Allocator::extraReleases(), 0u);
}

TEST(RawAllocator, RefusedAndSurplusReleasesKeepTheCountAtZero) {
    rawtest::ProcessorRoot root(1);
    if (Allocator::liveCount() != 0) {
        GTEST_SKIP() << "needs a process of its own (as ctest runs it)";
    }
    void* block = Allocator::alloc(16);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(Allocator::liveCount(), 1u);
    int foreign = 0;
    // A pointer the heap never gave: refused (error 87), still counted as a release.
    Allocator::dealloc(&foreign);
    // The refused release has already taken the count from 1 to 0 with the block still allocated,
    // so the proper release below becomes the surplus one: the count stays at 0 instead of
    // wrapping, and extraReleases goes to 1.
    EXPECT_EQ(Allocator::liveCount(), 0u);
    EXPECT_TRUE(root.logged("[err: 87]"));
    Allocator::dealloc(block);
    EXPECT_EQ(Allocator::liveCount(), 0u);
    EXPECT_EQ(Allocator::extraReleases(), 1u);
}

TEST(RawAllocator, TraceLinesFollowTheSwitchReadOnce) {
    struct Case {
        int64_t value; // -1: absent
        bool asString;
        bool traced;
    } cases[] = {{-1, false, false}, {0, false, false}, {1, true, false}, {1, false, true}, {7, false, true}};
    for (const auto& c : cases) {
        rawtest::ProcessorRoot root(c.asString ? -1 : c.value);
        if (c.asString) {
            platform::registry::SetString(platform::registry::Root::LocalMachine, "Software\\Kyvern Duvo Printer",
                                          "KASDRVK", "1");
        }
        void* block = Allocator::alloc(24);
        Allocator::dealloc(block);
        EXPECT_EQ(root.logged("alloc: [MEM] [allocator: 0x"), c.traced) << c.value << c.asString;
        EXPECT_EQ(root.logged("[ALLOC: 24 type::bytes] [PTR: 0x"), c.traced);
        EXPECT_EQ(root.logged("dealloc: [MEM] [allocator: 0x"), c.traced);
        // Changing the value while the process runs changes nothing.
        platform::registry::SetDword(platform::registry::Root::LocalMachine, "Software\\Kyvern Duvo Printer", "KASDRVK",
                                     c.traced ? 0 : 1);
        Allocator::trace(u"[RAWPROCESSOR] [Test] [after %d]\r\n", 1);
        EXPECT_EQ(root.logged("[RAWPROCESSOR] [Test] [after 1]"), c.traced);
    }
}

TEST(RawAllocator, LongTraceLinesAreCut) {
    rawtest::ProcessorRoot root(1);
    Allocator::trace(u"%s", std::u16string(3000, u'z'));
    const auto lines = root.debugLines();
    ASSERT_FALSE(lines.empty());
    // 3000 characters go in and 2023 come out.
    EXPECT_EQ(lines.back(), std::string(2023, 'z'));
}

} // namespace
