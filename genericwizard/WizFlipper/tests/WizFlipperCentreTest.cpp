// The flip-over activation wizard with the centre service running ("QuillonSvc -csl"): the module, cover and
// ribbon checks and the wait for the module through the broker.
#include "CentreWizardDriver.h"

namespace {

class WzFlipperCentre : public CentreWizardDriver {};

TEST_F(WzFlipperCentre, ModuleActivatedThroughTheBroker) {
    ASSERT_NO_FATAL_FAILURE(StartCentre([](kyvemu::EmulatorControl& control) {
        ASSERT_TRUE(control.SetFlag("flip", false)); // the default printer reports the module
        ASSERT_TRUE(control.SetFlag("cover_open", true));
        ASSERT_TRUE(control.SetFlag("no_ribbon", true));
    }));
    kyvemu::EmulatorControl worker; // the sleeper's own connection, used on the worker thread only
    ASSERT_TRUE(worker.Connect(printer_->Emulator().ControlPath()));
    const bool passed = Run([&] {
        EXPECT_TRUE(printer_->Control().SetFlag("flip", false));
        if (!Start("WizFlipper", "wizflipper.dat", 7, 6)) {
            return false;
        }
        EXPECT_EQ(frame_->Context().commLayerType, 1);
        if (!NextUntil(2)) {
            return false;
        }
        printer_->Control().ClearJournal();
        Sleeps();
        statusSleeps_ = true;
        // The module shows after the second poll's sleep: the wait still takes its ten sleeps of a second (the
        // centre's status reads follow the change well before the tenth).
        onSleep_ = [&](int count, int) {
            if (count == 2) {
                worker.SetFlag("flip", true);
            }
        };
        Next();
        onSleep_ = nullptr;
        statusSleeps_ = false;
        return Index() == 3;
    });
    ASSERT_TRUE(passed) << centre_->DebugLog();
    EXPECT_TRUE(dialogs_.shown.empty());
    EXPECT_EQ(Sleeps(), std::vector<int>(10, 1000));
    EXPECT_EQ(Count("Pem;2"), 0); // the centre owns the printer's link
}

} // namespace
