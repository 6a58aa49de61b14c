/*
 * Exercises re-entry, exclusion between threads and the scope guard. Whether a section is free is
 * asked from a second thread, because a try on the holder's own thread would succeed by re-entry
 * and prove nothing.
 */
#include "criticalsection/AutoCriticalSection.h"
#include "criticalsection/CriticalSection.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <vector>

using criticalsection::AutoCriticalSection;
using criticalsection::CriticalSection;

namespace {

// TryEnter from another thread; a successful try is left again at once.
bool TakenByAnotherThread(CriticalSection& section) {
    // std::launch::async forces a new thread; a deferred call would run inside get() on the
    // caller's thread and simply re-enter. get() waits, so the try is over before the caller goes
    // on.
    return std::async(std::launch::async,
                      [&section] {
                          if (!section.TryEnter()) {
                              return false;
                          }
                          section.Leave();
                          return true;
                      })
        .get();
}

} // namespace

TEST(CriticalSectionTest, HolderReentersAndOthersWaitUntilTheLastLeave) {
    CriticalSection section;
    section.Enter();
    section.Enter();
    EXPECT_TRUE(section.TryEnter()) << "the holder takes it again without waiting";
    EXPECT_FALSE(TakenByAnotherThread(section));
    section.Leave();
    section.Leave();
    // Two Enters and one TryEnter made the depth 3, so two Leaves bring it to 1 and the mutex
    // stays locked.
    EXPECT_FALSE(TakenByAnotherThread(section)) << "one Enter is still open";
    section.Leave();
    EXPECT_TRUE(TakenByAnotherThread(section));
}

TEST(CriticalSectionTest, LeaveByAThreadThatDoesNotHoldItChangesNothing) {
    CriticalSection section;
    section.Enter();
    // Joined at once, so the foreign Leave has finished before the section is probed.
    std::thread([&section] { section.Leave(); }).join();
    EXPECT_FALSE(TakenByAnotherThread(section));
    section.Leave();
    EXPECT_TRUE(TakenByAnotherThread(section));
}

TEST(CriticalSectionTest, EnterExcludesOtherThreads) {
    CriticalSection section;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                AutoCriticalSection guard(&section);
                // Read and write are separate steps, so two threads inside together could lose an
                // increment and the sum would fall short of 4 * 20000 = 80000.
                long seen = counter;
                counter = seen + 1;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(counter, 80000);
}

TEST(AutoCriticalSectionTest, HoldsTheSectionForItsScope) {
    CriticalSection section;
    {
        AutoCriticalSection guard(&section);
        EXPECT_FALSE(TakenByAnotherThread(section));
        AutoCriticalSection nested(&section); // re-entry through a second guard
        EXPECT_FALSE(TakenByAnotherThread(section));
    }
    // The guards went in reverse order: nested took the depth from 2 to 1, guard from 1 to 0.
    EXPECT_TRUE(TakenByAnotherThread(section));
    AutoCriticalSection none(nullptr); // a null section is tolerated
}
