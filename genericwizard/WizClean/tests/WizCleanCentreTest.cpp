// The cleaning wizard with the centre service running ("QuillonSvc -csl"): the printer reached through the
// broker, the acknowledgement of the card and feeder complaints and the cleaning-information refresh.
#include "CentreWizardDriver.h"

namespace {

class WzCleanCentre : public CentreWizardDriver {
protected:
    void SetUp() override {
        StartCentre([](kyvemu::EmulatorControl& control) {
            ASSERT_TRUE(control.SetFlag("no_ribbon", true));
            ASSERT_TRUE(control.SetReply("Rfv", "V1215A"));
        });
        statusSleeps_ = true;
    }
    bool Start() { return CentreWizardDriver::Start("WizClean", "wizclean.dat", 5, 4); }
};

// The centre holds the printer's session for its own reads now and then; a wizard that asks for it at that
// moment is refused ("session not free") and ends with error 5. Such a run is started again.
TEST_F(WzCleanCentre, ComplaintsAcknowledgedAndCountersRefreshed) {
    std::vector<uint8_t> before;
    bool passed = false;
    for (int attempt = 0; attempt < 4 && !passed; ++attempt) {
        frame_.reset();
        dialogs_.shown.clear();
        dialogs_.answers.clear();
        ASSERT_TRUE(Start());
        EXPECT_EQ(frame_->Context().commLayerType, 1);
        Next();
        if (frame_->CurrentIndex() != 1) {
            continue;
        }
        // The feeder's complaint declined: acknowledged all the same, the page stays.
        printer_->Control().ClearJournal();
        ASSERT_TRUE(printer_->Control().SetFlag("feeder_empty", true));
        Next();
        ASSERT_TRUE(printer_->Control().SetFlag("feeder_empty", false));
        if (frame_->CurrentIndex() != 1 || dialogs_.shown.size() != 1) {
            continue;
        }
        std::vector<std::string> commands = Commands();
        EXPECT_EQ(std::count(commands.begin(), commands.end(), "Scs"), 1);
        // The card's complaint accepted: acknowledged, then a new attempt from "Rfv" on.
        before = StoredGroup(u"UICleaningInfo");
        printer_->Control().ClearJournal();
        ASSERT_TRUE(printer_->Control().SetFlag("card_fault", true));
        dialogs_.answers.push_back([&] { return static_cast<int>(QDialog::Accepted); });
        Next();
        passed = frame_->CurrentIndex() == 2;
        if (!passed) {
            std::cout << "[ note ] the centre held the session; run " << attempt + 1 << " started again" << std::endl;
        }
    }
    ASSERT_TRUE(passed) << centre_->DebugLog();
    ASSERT_EQ(dialogs_.shown.size(), 2u);
    EXPECT_EQ(dialogs_.shown[0].eventId, 8);
    EXPECT_EQ(dialogs_.shown[1].eventId, 9);
    const auto commands = Commands();
    const auto count = [&](const std::string& text) { return std::count(commands.begin(), commands.end(), text); };
    EXPECT_EQ(count("Scp;Adhesive card"), 2);
    EXPECT_EQ(count("Rfv"), 2);
    EXPECT_EQ(count("Scs"), 1);   // "Scs" cleared the card fault, so the second attempt passed
    EXPECT_EQ(count("Pem;2"), 0); // the centre owns the printer's link
    const auto scs = std::find(commands.begin(), commands.end(), "Scs");
    const auto secondRfv = std::find(commands.rbegin(), commands.rend(), "Rfv");
    EXPECT_LT(scs - commands.begin(), commands.rend() - secondRfv - 1);
    // One refresh after the pass (action 9): the cleaning counters read once more, after the run.
    const auto lastRun = std::find(commands.rbegin(), commands.rend(), "Scp;Adhesive card");
    EXPECT_EQ(std::count(commands.rbegin(), lastRun, "Rco;n"), 1);
    const std::vector<uint8_t> after = StoredGroup(u"UICleaningInfo");
    EXPECT_FALSE(after.empty());
    EXPECT_NE(before, after);
}

} // namespace
