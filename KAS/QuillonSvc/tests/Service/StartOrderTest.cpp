// The start of the service's parts: a part that does not start ends the start and the parts started before it
// are stopped, the latest first; one run a machine.
#include "Service/ServiceLifecycle.h"

#include "Logger/GlobalLogger.h"
#include "TempMachineRoot.h"
#include "TestSupport.h"
#include "Utility/TextUtility.h"
#include "platform/WinError.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Journal = std::vector<std::string>;

// A part that writes its start and its deletion into the journal and starts as told.
template <typename Interface> class JournalPart : public Interface {
public:
    // The part keeps only the pointer, so the journal must outlive it: the destructor still writes
    // there.
    JournalPart(Journal* journal, std::string name, bool starts)
        : journal_(journal), name_(std::move(name)), starts_(starts) {}
    // Runs for a part that failed to start as well, so such a part leaves both a started and a
    // deleted entry.
    ~JournalPart() override { journal_->push_back(name_ + " deleted"); }
    // The entry is written before the result is known, so a failed start is journalled too; a part
    // that was never built leaves no entry at all.
    bool Initialize() override {
        journal_->push_back(name_ + " started");
        return starts_;
    }

private:
    Journal* journal_;
    std::string name_;
    bool starts_;
};

// FailsToStart builds a part whose Initialize returns false, while NotBuilt makes the builder
// itself return null. The start reports the two with different texts.
enum class Outcome { Starts, FailsToStart, NotBuilt };

// Makes the build function that ServiceParts expects for one interface. The lambda copies the
// journal and name pointers, not what they point to, so both must stay valid until the start has
// called it; the names passed here are string literals.
template <typename Interface>
std::function<std::unique_ptr<Interface>(quillon::IAppParamManager*)> Builder(Journal* journal, const char* name,
                                                                              Outcome outcome) {
    return [=](quillon::IAppParamManager*) -> std::unique_ptr<Interface> {
        if (outcome == Outcome::NotBuilt) {
            return nullptr;
        }
        return std::make_unique<JournalPart<Interface>>(journal, name, outcome == Outcome::Starts);
    };
}

class QuillonSvcStartOrder : public ::testing::Test {
protected:
    // The start writes its failure line to the global logger, which is how the test gets to see
    // it. TearDown takes the pointer back before logger_ is destroyed with the fixture.
    void SetUp() override { quillon::SetGlobalLogger(&logger_); }
    void TearDown() override { quillon::SetGlobalLogger(nullptr); }

    quillontest::CapturingLogger logger_;
};

} // namespace

TEST_F(QuillonSvcStartOrder, APartThatDoesNotStartStopsTheStartAndThePartsBeforeIt) {
    struct Case {
        Outcome update, notification, connection;
        bool started;
        Journal journal; // the run's parts as they started and were deleted, the stop of the run included
        std::string failure;
    };
    // In the row where the notification part is NotBuilt, update starts, the notification builder
    // returns null and journals nothing, the connection builder is never reached, and update is
    // deleted: two entries in all.
    const Case cases[] = {
        {Outcome::Starts,
         Outcome::Starts,
         Outcome::Starts,
         true,
         {"update started", "notification started", "connection started", "connection deleted", "notification deleted",
          "update deleted"},
         ""},
        {Outcome::FailsToStart,
         Outcome::Starts,
         Outcome::Starts,
         false,
         {"update started", "update deleted"},
         "the software-update supervisor did not start"},
        {Outcome::Starts,
         Outcome::NotBuilt,
         Outcome::Starts,
         false,
         {"update started", "update deleted"},
         "the global notification supervisor could not be built"},
        {Outcome::Starts,
         Outcome::FailsToStart,
         Outcome::Starts,
         false,
         {"update started", "notification started", "notification deleted", "update deleted"},
         "the global notification supervisor did not start"},
        {Outcome::Starts,
         Outcome::Starts,
         Outcome::FailsToStart,
         false,
         {"update started", "notification started", "connection started", "connection deleted", "notification deleted",
          "update deleted"},
         "the printer connection manager did not start"},
    };
    for (const Case& c : cases) {
        // Declared before the components so that it is still alive when the parts' destructors
        // write to it, and fresh for each case so that no entries carry over.
        Journal journal;
        quillon::ServiceParts parts;
        parts.buildChkSwUpdSupervisor = Builder<quillon::IChkSwUpdSupervisor>(&journal, "update", c.update);
        parts.buildGloNotSupervisor = Builder<quillon::IGloNotSupervisor>(&journal, "notification", c.notification);
        parts.buildConnectionManager =
            Builder<quillon::IPrinterConnectionManager>(&journal, "connection", c.connection);
        std::u16string failure;
        {
            // The inner block destroys the components before the journal is compared, so a
            // deletion that came late or twice would show up as well.
            quillon::ServiceComponents components;
            EXPECT_EQ(quillon::StartKyvQL(&components, parts, &failure), c.started) << c.failure;
            if (!c.started) {
                // Nothing of the start is left for the stop.
                EXPECT_FALSE(components.chkSwUpdSupervisor || components.gloNotSupervisor ||
                             components.connectionManager)
                    << c.failure;
            }
            // Called after a failed start too. The expected journals hold one deletion for each
            // part built, so this stop must add nothing to what the failed start has already
            // undone.
            quillon::StopKyvQL(&components);
        }
        // The order is compared along with the entries, which is what proves that the latest part
        // goes first.
        EXPECT_EQ(journal, c.journal) << c.failure;
        EXPECT_EQ(utility::ToNarrowString(failure), c.failure);
        // The logger is not emptied between the cases. The check still holds for each case because
        // the four failure texts differ.
        if (!c.started) {
            EXPECT_TRUE(logger_.Contains("[ERROR  ] [Service] [Starting] [fail] [" + c.failure + "] {StartKyvQL}"))
                << c.failure;
        }
    }
}

TEST_F(QuillonSvcStartOrder, OneRunAMachine) {
    kyvtest::TempMachineRoot root;
    // Held by pointer so that the first run can be ended in the middle of the test while the
    // second object lives on.
    auto first = std::make_unique<quillon::ServiceComponents>();
    quillon::ClaimRefusal refusal;
    ASSERT_TRUE(quillon::ClaimMachine(first.get(), &refusal));
    ASSERT_TRUE(first->machineClaim);

    quillon::ServiceComponents second;
    // Both claims come from this one process and the second is still refused, so the claim belongs
    // to its holder and not to the process. That is also why the other process id is our own.
    EXPECT_FALSE(quillon::ClaimMachine(&second, &refusal));
    EXPECT_EQ(refusal.otherPid, static_cast<uint32_t>(::getpid()));
    EXPECT_EQ(refusal.error, platform::kErrorServiceAlreadyRunning);
    EXPECT_EQ(utility::ToNarrowString(refusal.message),
              "another centre service is already running on this machine (process " + std::to_string(::getpid()) +
                  "); this one does not start");

    first.reset(); // the run's end lets the machine go
    // The object that was refused is used again: a refusal must leave it fit for a later claim.
    EXPECT_TRUE(quillon::ClaimMachine(&second, &refusal));
}
