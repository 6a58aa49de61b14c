// The lamination wizard with the centre service running ("QuillonSvc -csl"): the card loop through the broker.
#include "CentreWizardDriver.h"

namespace {

class WzLaminatorCentre : public CentreWizardDriver {
protected:
    void SetUp() override {
        StartCentre([](kyvemu::EmulatorControl& control) {
            ASSERT_TRUE(control.SetFlag("no_ribbon", true));
            // A laminator in controlled mode.
            ASSERT_TRUE(control.SetFlag("laminator", true));
            ASSERT_TRUE(control.SetFlag("controlled_mode", true));
        });
    }
    bool Start() { return CentreWizardDriver::Start("WizLaminator", "wizlaminator.dat", 4, 3); }
};

// The centre holds the printer's session for its own reads now and then; a wizard that asks for it at that
// moment is refused ("session not free") and ends with error 3. Such a run is started again.
TEST_F(WzLaminatorCentre, ThreeCardsInControlledModeThroughTheBroker) {
    bool passed = false;
    for (int attempt = 0; attempt < 10 && !passed; ++attempt) {
        frame_.reset();
        dialogs_.shown.clear();
        ASSERT_TRUE(Start());
        EXPECT_EQ(frame_->Context().commLayerType, 1);
        Next();
        if (frame_->CurrentIndex() != 1) {
            std::cout << "[ note ] the centre held the session; run " << attempt + 1 << " started again" << std::endl;
            continue;
        }
        frame_->Context().duvoCount = 3;
        printer_->Control().ClearJournal();
        Next();
        passed = frame_->CurrentIndex() == 2;
        if (!passed) {
            std::cout << "[ note ] the centre held the session; run " << attempt + 1 << " started again" << std::endl;
        }
    }
    ASSERT_TRUE(passed) << centre_->DebugLog();
    EXPECT_TRUE(dialogs_.shown.empty());
    std::vector<std::string> cards;
    for (const std::string& c : Commands()) {
        if (c == "Si" || c == "Se" || c == "Scs" || c == "Scs;l") {
            cards.push_back(c);
        }
    }
    EXPECT_EQ(cards, (std::vector<std::string>{"Si", "Se", "Si", "Se", "Si", "Se"}));
}

} // namespace
