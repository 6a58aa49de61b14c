// The LCD calibration wizard with the centre service running ("QuillonSvc -csl"): the calibration started
// through the broker.
#include "CentreWizardDriver.h"

namespace {

class WzLcdCalibCentre : public CentreWizardDriver {};

TEST_F(WzLcdCalibCentre, CalibrationStartsThroughTheBroker) {
    ASSERT_NO_FATAL_FAILURE(
        StartCentre([](kyvemu::EmulatorControl& control) { ASSERT_TRUE(control.SetFlag("lcd", true)); }));
    const bool passed = Run([&] {
        if (!Start("WizLcdCalib", "wizlcdcalib.dat", 3, 2)) {
            return false;
        }
        EXPECT_EQ(frame_->Context().commLayerType, 1);
        printer_->Control().ClearJournal();
        Next();
        return Index() == 1;
    });
    ASSERT_TRUE(passed) << centre_->DebugLog();
    EXPECT_TRUE(dialogs_.shown.empty());
    EXPECT_EQ(Count("Clcd;Tcal"), 1);
    EXPECT_EQ(Count("Pem;2"), 0); // the centre owns the printer's link
    EXPECT_EQ(frame_->NextButton()->text(), "Finish");
}

} // namespace
