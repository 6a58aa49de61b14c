// The magnetic test wizard with the centre service running ("QuillonSvc -csl"): the test sent through the
// broker and passed.
#include "CentreWizardDriver.h"

namespace {

class WzMagneticCentre : public CentreWizardDriver {};

TEST_F(WzMagneticCentre, TestPassedThroughTheBroker) {
    ASSERT_NO_FATAL_FAILURE(StartCentre());
    const bool passed = Run([&] {
        if (!Start("WizMagnetic", "wizmagnetic.dat", 7, 6)) {
            return false;
        }
        EXPECT_EQ(frame_->Context().commLayerType, 1);
        if (!NextUntil(4)) {
            return false;
        }
        printer_->Control().ClearJournal();
        Next();
        return Index() == 5;
    });
    ASSERT_TRUE(passed) << centre_->DebugLog();
    EXPECT_TRUE(dialogs_.shown.empty());
    EXPECT_EQ(CommandsOf({"Samss;P;h", "Sce"}), std::vector<std::string>{"Samss;P;h"});
    EXPECT_EQ(Count("Pem;2"), 0); // the centre owns the printer's link
}

} // namespace
