// The LCD calibration wizard in the test process against the emulator's printer: the calibration command for a
// printer with an LCD panel, nothing for one without, the accepted second argument.
#include "WizardDriver.h"

#include "LcdCalibPages.h"
#include "PageShots.h"
#include "WizardContext.h"

namespace {

class WzLcdCalib : public WizardDriver {
protected:
    void SetUp() override {
        WizardDriver::SetUp();
        settings_.clear();
        ASSERT_TRUE(wizard::LoadDataFile(appPath_ + "wizlcdcalib.dat", settings_));
    }
    // Puts the program name in front of the arguments, as argv would have it, and sets both page
    // counts before Initialize: 3 with the printer selection, 2 without it.
    bool StartCalib(const QStringList& arguments) {
        frame_ = std::make_unique<wizard::MainWizardFrameUI>(nullptr, QStringList{"WizLcdCalib"} + arguments, appPath_,
                                                             &settings_);
        frame_->SetPageCounts(3, 2);
        if (!frame_->Initialize()) {
            return false;
        }
        frame_->show();
        return true;
    }
};

TEST_F(WzLcdCalib, CalibrationStartsOnAPrinterWithAnLcd) {
    ASSERT_TRUE(control_.SetFlag("lcd", true));
    // The printer name skips the selection page, so index 0 is already the calibration; "other"
    // shows that a second argument does not stop the start.
    ASSERT_TRUE(StartCalib({"prnname=Duvo", "other"}));
    EXPECT_EQ(frame_->PageCount(), 2);
    EXPECT_EQ(frame_->Pages()[0].page->getTitleID(), "70");
    Next();
    EXPECT_EQ(Index(), 1);
    EXPECT_EQ(Commands(), (std::vector<std::string>{"Pem;2", "Clcd;Tcal", "Pem;0"}));
    EXPECT_EQ(frame_->NextButton()->text(), "Finish");
    EXPECT_FALSE(frame_->PreviousButton()->isVisible());
    EXPECT_FALSE(frame_->AbortButton()->isVisible());
    Next();
    EXPECT_TRUE(Closed());
}

// With no printer name the selection page takes index 0 and the calibration moves to index 1. Its
// step then ends in error 6, and only the Pem pair reaches the printer.
TEST_F(WzLcdCalib, WithoutAnLcdNothingIsSent) {
    ASSERT_TRUE(control_.SetFlag("lcd", false));
    ASSERT_TRUE(StartCalib({}));
    EXPECT_EQ(frame_->PageCount(), 3);
    Choose("Duvo");
    Next();
    EXPECT_EQ(frame_->Pages()[1].page->getTitleID(), "71");
    Next();
    EXPECT_EQ(Events("ERROR"), std::vector<int>{6});
    EXPECT_EQ(Commands(), (std::vector<std::string>{"Pem;2", "Pem;0"}));
    EXPECT_TRUE(Closed());
}

TEST_F(WzLcdCalib, ScreenshotsOfEveryPageBothDirections) {
    ASSERT_TRUE(control_.SetFlag("lcd", true));
    // The comma operator drops Choose's result and yields true, so the start counts as successful
    // once StartCalib has succeeded.
    ShootEveryPage(
        3, [&] { return StartCalib({}) && (Choose("Duvo"), true); }, [&] { return frame_.get(); }, [&] { Next(); });
}

} // namespace
