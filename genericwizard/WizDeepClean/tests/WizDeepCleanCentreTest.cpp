// The advanced-cleaning wizard with the centre service running ("QuillonSvc -csl"): the printer reached
// through the broker, the error acknowledgement and the cleaning-information refresh; and with the centre
// stopped, the direct layer.
#include "CentreWizardDriver.h"

namespace {

class WzDeepCleanCentre : public CentreWizardDriver {
protected:
    void SetUp() override {
        StartCentre([](kyvemu::EmulatorControl& control) {
            ASSERT_TRUE(control.SetFlag("no_ribbon", true));
            ASSERT_TRUE(control.SetReply("Rfv", "V1215A"));
        });
        statusSleeps_ = true;
    }
    bool Start() { return CentreWizardDriver::Start("WizDeepClean", "wizdeepclean.dat", 0, 0); }
};

TEST_F(WzDeepCleanCentre, ThroughTheBrokerWithAcknowledgementAndRefresh) {
    // The centre holds the printer's session for its own reads now and then; a wizard that asks for it at
    // that moment is refused ("session not free") and ends with error 6. Such a run is started again.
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
        before = StoredGroup(u"UICleaningInfo");
        printer_->Control().ClearJournal();
        ASSERT_TRUE(printer_->Control().SetFlag("feeder_empty", true));
        dialogs_.answers.push_back([&] {
            printer_->Control().SetFlag("feeder_empty", false);
            return static_cast<int>(QDialog::Accepted);
        });
        Next();
        ASSERT_TRUE(printer_->Control().SetFlag("feeder_empty", false));
        passed = frame_->CurrentIndex() == 2;
        if (!passed) {
            std::cout << "[ note ] the centre held the session; run " << attempt + 1 << " started again" << std::endl;
        }
    }
    ASSERT_TRUE(passed) << centre_->DebugLog();
    ASSERT_EQ(dialogs_.shown.size(), 1u);
    EXPECT_EQ(dialogs_.shown[0].eventId, 10);

    const auto commands = Commands();
    const auto count = [&](const std::string& text) { return std::count(commands.begin(), commands.end(), text); };
    EXPECT_EQ(count("Scp;T card"), 2);
    EXPECT_EQ(count("Scs"), 1);
    EXPECT_EQ(count("Pem;2"), 0); // the centre owns the printer's link
    const auto lastRun = std::find(commands.rbegin(), commands.rend(), "Scp;T card");
    const auto scs = std::find(commands.begin(), commands.end(), "Scs");
    EXPECT_LT(scs - commands.begin(), commands.rend() - lastRun);
    // One refresh after the pass: the cleaning counters read once more, after the run.
    EXPECT_EQ(std::count(commands.rbegin(), lastRun, "Rco;n"), 1);
    const std::vector<uint8_t> after = StoredGroup(u"UICleaningInfo");
    EXPECT_FALSE(after.empty());
    EXPECT_NE(before, after); // the centre's screens show the new counts
}

TEST_F(WzDeepCleanCentre, CentreStoppedMeansTheDirectLayer) {
    ASSERT_EQ(centre_->Stop(), 0);
    centre_.reset();
    ASSERT_TRUE(centretest::CentreService::WaitForSupervisionEnd(id_));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(Start());
    const auto stall = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    std::cout << "[ figure ] wizard start without the centre (IsServiceAvailable stall included): " << stall.count()
              << " ms" << std::endl;
    EXPECT_EQ(frame_->Context().commLayerType, 0);
    EXPECT_GE(stall.count(), 9 * 250);
    printer_->Control().ClearJournal();
    Next();
    EXPECT_EQ(frame_->CurrentIndex(), 1);
    const auto commands = Commands();
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.front(), "Pem;2");
}

} // namespace
