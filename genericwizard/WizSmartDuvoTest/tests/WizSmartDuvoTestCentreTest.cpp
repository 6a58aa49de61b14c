// The smart-card test wizard with the centre service running ("QuillonSvc -csl"): the card moves through the
// broker while the card itself is reached through the real PC/SC stack (pcscd with the vpcd driver).
#include "CentreWizardDriver.h"

#include "PcscStack.h"
#include "SmartDuvoPages.h"
#include "WizardContext.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QStackedWidget>

namespace {

class WzSmartDuvoTestCentre : public CentreWizardDriver {
protected:
    template <typename View> View* CurrentView() const {
        return qobject_cast<View*>(frame_->PageStack()->currentWidget());
    }
    static constexpr int kAfterMoveMs = 500;
    static constexpr int kAfterEjectMs = 1500;

    PcscStack pcsc_;
};

TEST_F(WzSmartDuvoTestCentre, OneCardThroughTheBroker) {
    const std::string reason = PcscStack::SkipReason();
    if (!reason.empty()) {
        GTEST_SKIP() << reason;
    }
    ASSERT_TRUE(pcsc_.Start());
    centretest::PrinterOptions options;
    options.emulatorArgs = {"--card-station", "0=127.0.0.1:" + std::to_string(pcsc_.Port())};
    ASSERT_NO_FATAL_FAILURE(StartCentre(
        [](kyvemu::EmulatorControl& control) { ASSERT_TRUE(control.SetFlag("card_inside", true)); }, options));
    // The wizard's pauses after the move into the station and after the eject give the PC/SC service the time
    // to see the reader's new state: waited here until it does.
    onSleep_ = [](int, int ms) {
        if (ms == kAfterMoveMs || ms == kAfterEjectMs) {
            EXPECT_TRUE(PcscStack::WaitCard("Virtual PCD 00 00", ms == kAfterMoveMs, 10000)) << ms;
        }
    };
    const bool passed = Run([&] {
        if (!Start("WizSmartDuvoTest", "wizsmartcardtest.dat", 7, 6)) {
            return false;
        }
        EXPECT_EQ(frame_->Context().commLayerType, 1);
        Next();
        auto* readers = CurrentView<wizard::Page2UI>();
        if (Index() != 1 || readers == nullptr) {
            return false;
        }
        const int reader = readers->ReaderComboBox()->findText("Virtual PCD 00 00");
        EXPECT_GT(reader, 0);
        readers->ReaderComboBox()->setCurrentIndex(reader);
        readers->PrinterComboBoxIndexChanged(reader);
        Next();
        if (Index() != 2) {
            return false;
        }
        CurrentView<wizard::Page3UI>()->Group()->button(0)->click(); // station 0: "Sis"
        Next();
        if (Index() != 3) {
            return false;
        }
        CurrentView<wizard::Page4UI>()->Group()->button(0)->click(); // mode 0: one card
        printer_->Control().ClearJournal();
        Next();
        return Index() == 4;
    });
    ASSERT_TRUE(passed) << centre_->DebugLog();
    EXPECT_TRUE(dialogs_.shown.empty());
    EXPECT_EQ(frame_->Context().passCount, 1);
    EXPECT_EQ(frame_->Context().failCount, 0);
    EXPECT_EQ(CommandsOf({"Sis", "Sic", "Sib", "Sce", "Se"}), (std::vector<std::string>{"Sis", "Sce"}));
    EXPECT_EQ(Count("Pem;2"), 0); // the centre owns the printer's link
}

} // namespace
