// The laminator firmware wizard against the emulator's printer: the laminator check and the laminator member
// of the firmware file page (byte 21, bit 0x04 busy; 35 s settling), with a file given on the command line.
#include "FirmwareWizardDriver.h"
#include "GuiTestSupport.h"
#include "PageTexts.h"

#include <platform/MachineRoot.h>

#include <QSettings>
#include <QThread>
#include <QStackedWidget>
#include <QWebFrame>
#include <QWebView>

namespace {

WizardShellOptions LaminatorShell() {
    WizardShellOptions options;
    options.pagesWithSelection = 4;
    options.pagesWithoutSelection = 3;
    options.checkRights = true;
    return options;
}

// Extension word 0 with the laminator bit (raw byte 17, 0x08) and the flag that a second word follows;
// the second word holds raw byte 21, whose bit 0x04 is the laminator's busy bit.
std::vector<uint32_t> Extensions(bool busy) {
    return {0x80080000u, busy ? 0x00040000u : 0u};
}

class WizLamFirmwareTest : public FirmwareWizardDriver {};

TEST_F(WizLamFirmwareTest, AFileGivenAtStartIsSentOnceTheLaminatorIsIdle) {
    ASSERT_TRUE(control_.SetExtensions(Extensions(true)));
    OnSleep([this](int count, int) {
        if (count == 3) {
            control_.SetExtensions(Extensions(false));
        }
    });
    const QString file = WriteFile("lam.lamfirm", QByteArray("\x10\x20\x30\x40", 4));
    ASSERT_TRUE(Start("wizlamfirmware.dat", LaminatorShell(), file));
    EXPECT_EQ(frame_->PageCount(), 3);
    Next();
    ASSERT_EQ(Index(), 1);
    EXPECT_TRUE(frame_->NextButton()->isEnabled()); // the path from "fwfile=" is shown at once
    EXPECT_EQ(FilePage(1)->Member().filter, "(*.lamfirm)");
    Next();
    EXPECT_EQ(Index(), 2);
    EXPECT_TRUE(Events().empty());
    const std::vector<std::string> blocks = Blocks();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0], std::string("\x1b"
                                     "Df;4;\x10\x20\x30\x40;\x40\r.",
                                     14));
    EXPECT_EQ(Sleeps(), (std::vector<int>{3000, 3000, 3000, 35000}));
}

// The printer raises the laminator's busy bit itself once it has taken the block, and clears it after a while:
// the wizard polls until then (its 3 s waits shortened to 50 ms here).
TEST_F(WizLamFirmwareTest, WaitsWhileThePrinterTakesTheFirmwareIn) {
    ASSERT_TRUE(control_.SetExtensions(Extensions(false)));
    std::string answer;
    ASSERT_TRUE(
        control_.Request("{\"op\":\"set_download_busy\",\"flag\":\"laminator_updating\",\"hold_ms\":600}", &answer))
        << answer;
    OnSleep([](int, int ms) { QThread::msleep(ms == 3000 ? 50 : 0); });
    ASSERT_TRUE(Start("wizlamfirmware.dat", LaminatorShell(), WriteFile("lam.lamfirm", "abcdef")));
    Next();
    ASSERT_EQ(Index(), 1);
    Next();
    EXPECT_EQ(Index(), 2);
    EXPECT_TRUE(Events().empty());
    const std::vector<int> sleeps = Sleeps();
    ASSERT_GE(sleeps.size(), 4u); // at least two polls saw the bit set
    EXPECT_EQ(sleeps.back(), 35000);
    EXPECT_LE(sleeps.size(), 40u);
}

TEST_F(WizLamFirmwareTest, APrinterWithoutALaminatorStopsWithErrorSix) {
    ASSERT_TRUE(Start("wizlamfirmware.dat", LaminatorShell(), WriteFile("lam.lamfirm", "x")));
    Next();
    EXPECT_EQ(Events(), std::vector<int>{6});
    EXPECT_TRUE(Closed());
    EXPECT_TRUE(Blocks().empty());
}

TEST_F(WizLamFirmwareTest, AnUnreachablePrinterStopsWithErrorFour) {
    ASSERT_TRUE(control_.SetPower(false));
    ASSERT_TRUE(Start("wizlamfirmware.dat", LaminatorShell(), WriteFile("lam.lamfirm", "x")));
    Next();
    EXPECT_EQ(Events(), std::vector<int>{4});
    EXPECT_TRUE(Closed());
}

TEST_F(WizLamFirmwareTest, ScreenshotsOfEveryPageBothDirections) {
    for (const QString language : {"en", "ar"}) {
        QSettings store(wizard::MainWizardFrameUI::UserSettingsFile("Kyvern"), QSettings::IniFormat);
        store.setValue("User/LanguageID", language);
        store.sync();
        const QString file = WriteFile("f.bin", "abc");
        ASSERT_TRUE(Start("wizlamfirmware.dat", LaminatorShell(), file));
        EXPECT_EQ(QApplication::layoutDirection(), language == "ar" ? Qt::RightToLeft : Qt::LeftToRight);
        for (int index = 0; index < 3; ++index) {
            ASSERT_EQ(Index(), index);
            if (index == 0) {
                control_.SetExtensions({0x00080000u});
            }
            if (auto* view = frame_->PageStack()->currentWidget()->findChild<QWebView*>()) {
                EXPECT_TRUE(QTest::qWaitFor([&] { return !view->page()->mainFrame()->toPlainText().isEmpty(); }, 5000));
            }
            const QImage shot = frame_->grab().toImage();
            shot.save(TestOutputDir() + QString("/page%1-%2.png").arg(index + 1).arg(language));
            EXPECT_EQ(shot.size(), QSize(640, 480));
            EXPECT_GT(ColourCount(shot), 20u);
            ExpectReadableTexts(frame_.get(), frame_->PageStack()->currentWidget(), language,
                                QString("page %1 (%2)").arg(index + 1).arg(language));
            if (index + 1 < 3) {
                Next();
            }
        }
        frame_.reset();
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }
    EXPECT_TRUE(Events().empty());
}

} // namespace
