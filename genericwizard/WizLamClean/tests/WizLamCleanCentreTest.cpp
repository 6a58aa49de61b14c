// The laminator cleaning wizard with the centre service running ("QuillonSvc -csl"): the printer reached
// through the broker and the acknowledgement of the laminator's complaints.
#include "CentreWizardDriver.h"

namespace {

class WzLamCleanCentre : public CentreWizardDriver {
protected:
    void SetUp() override {
        StartCentre([](kyvemu::EmulatorControl& control) {
            ASSERT_TRUE(control.SetFlag("no_ribbon", true));
            // A laminator and no film.
            ASSERT_TRUE(control.SetFlag("laminator", true));
            ASSERT_TRUE(control.SetFlag("no_film", true));
        });
        statusSleeps_ = true;
    }
    bool Start() { return CentreWizardDriver::Start("WizLamClean", "wizlamclean.dat", 4, 3); }
};

// The centre holds the printer's session for its own reads now and then; a wizard that asks for it at that
// moment is refused ("session not free") and ends with error 4; it does so more often while the status
// carries extension words. Such a run is started again.
TEST_F(WzLamCleanCentre, ComplaintAcknowledgedThenANewAttempt) {
    bool passed = false;
    for (int attempt = 0; attempt < 10 && !passed; ++attempt) {
        frame_.reset();
        dialogs_.shown.clear();
        dialogs_.answers.clear();
        ASSERT_TRUE(Start());
        EXPECT_EQ(frame_->Context().commLayerType, 1);
        Next();
        if (frame_->CurrentIndex() != 1) {
            std::cout << "[ note ] the centre held the session; run " << attempt + 1 << " started again" << std::endl;
            continue;
        }
        printer_->Control().ClearJournal();
        ASSERT_TRUE(printer_->Control().SetReply("Scp;L", "ERR LAMI NO DUVO"));
        dialogs_.answers.push_back([&] {
            printer_->Control().ClearReply("Scp;L");
            return static_cast<int>(QDialog::Accepted);
        });
        Next();
        printer_->Control().ClearReply("Scp;L");
        passed = frame_->CurrentIndex() == 2;
        if (!passed) {
            std::cout << "[ note ] the centre held the session; run " << attempt + 1 << " started again" << std::endl;
        }
    }
    ASSERT_TRUE(passed) << centre_->DebugLog();
    ASSERT_EQ(dialogs_.shown.size(), 1u);
    EXPECT_EQ(dialogs_.shown[0].eventId, 8);
    const auto commands = Commands();
    const auto first = std::find(commands.begin(), commands.end(), "Scp;L");
    ASSERT_NE(first, commands.end());
    const auto scs = std::find(first, commands.end(), "Scs");
    ASSERT_NE(scs, commands.end());
    EXPECT_NE(std::find(scs, commands.end(), "Scp;L"), commands.end());
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "Scp;L"), 2);
}

} // namespace
