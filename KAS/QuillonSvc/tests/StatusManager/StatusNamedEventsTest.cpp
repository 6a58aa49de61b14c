// The printer's named events as another process sees them: a reset clears an event set through another
// handle of its name, and leaves a clear event clear, whatever order the sets and resets come in.
#include "StatusManager/StatusNamedEvents.h"
#include "TempMachineRoot.h"

#include "platform/Event.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace {

TEST(QuillonStatusNamedEvents, ResetsAndSetsReachOtherHandlesOfTheName) {
    kyvtest::TempMachineRoot root;
    const std::string id = "QSNE" + std::to_string(getpid());
    quillon::StatusNamedEvents events;
    events.Create(id);
    auto other = platform::Event::Create(quillon::StatusNamedEvents::kSupEnabledPrefix + id, true, false);
    ASSERT_TRUE(other);
    ASSERT_TRUE(other->IsSignalled()) << "created set";

    struct Step {
        bool throughOther; // the other handle, else the printer's events
        bool set;
    };
    const Step steps[] = {{false, false}, {false, false}, {true, true}, {false, false}, {false, true}, {true, false}};
    for (const Step& step : steps) {
        if (step.set) {
            step.throughOther ? (void)other->Set() : events.Set(quillon::StatusNamedEvents::kSupEnabled);
        } else if (step.throughOther) {
            other->Reset();
        } else {
            events.Reset(quillon::StatusNamedEvents::kSupEnabled);
        }
        EXPECT_EQ(other->IsSignalled(), step.set);
        EXPECT_EQ(events.IsSignalled(quillon::StatusNamedEvents::kSupEnabled), step.set);
    }
    // The printer events: set by a client, cleared by the reset of all four.
    auto ev3 = platform::Event::Create(std::string(quillon::StatusNamedEvents::kEventPrefix) + "3" + id, true, false);
    ASSERT_TRUE(ev3);
    ev3->Set();
    EXPECT_TRUE(events.IsSignalled(quillon::StatusNamedEvents::kEv3));
    events.ResetPrinterEvents();
    EXPECT_FALSE(ev3->IsSignalled());
    EXPECT_FALSE(events.IsSignalled(quillon::StatusNamedEvents::kEv1));
    events.Release();
}

} // namespace
