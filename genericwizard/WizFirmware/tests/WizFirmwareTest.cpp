// The LCD firmware wizard against the emulator's printer: the printer check, the choice of the file kind, and
// the firmware file page's block, reply check, busy poll and settling wait.
#include "FirmwareWizardDriver.h"
#include "GuiTestSupport.h"
#include "PageTexts.h"

#include <platform/MachineRoot.h>

#include <QSettings>
#include <QStackedWidget>
#include <QWebFrame>
#include <QWebView>
#include "UpdateChoicePage.h"

#include "ChildProcess.h"
#include "ScopedEnv.h"

#include <QComboBox>

namespace {

// The same page counts and rights check as the program's main sets, so the tests run the frame in
// the shape the user gets.
WizardShellOptions LcdShell() {
    WizardShellOptions options;
    options.pagesWithSelection = 5;
    options.pagesWithoutSelection = 4;
    options.checkRights = true;
    return options;
}

// Adds the panel flag to the driver's printer, so that the printer check passes unless a test
// clears it again.
class WizFirmwareTest : public FirmwareWizardDriver {
protected:
    void SetUp() override {
        FirmwareWizardDriver::SetUp();
        ASSERT_TRUE(control_.SetFlag("lcd", true));
    }
    // From the printer check to the file page with the kind chosen (1 firmware, 2 picture) and file given.
    void ToFilePage(int kind, const QString& file) {
        ASSERT_TRUE(Start("wizfirmware.dat", LcdShell()));
        ASSERT_EQ(Index(), 0);
        Next();
        ASSERT_EQ(Index(), 1) << "printer check did not pass";
        auto* choice = dynamic_cast<wizard::UpdateChoiceView*>(frame_->Pages()[1].view->getWidget());
        ASSERT_NE(choice, nullptr);
        // Next stays locked until a kind is chosen; index 0 of the box is no choice.
        EXPECT_FALSE(frame_->NextButton()->isEnabled());
        choice->Choice()->setCurrentIndex(kind);
        choice->UpdateComboBoxIndexChanged(kind);
        ASSERT_TRUE(frame_->NextButton()->isEnabled());
        Next();
        ASSERT_EQ(Index(), 2);
        EXPECT_FALSE(frame_->NextButton()->isEnabled()); // no file yet
        // The user picks the file in the dialog.
        data_.firmwarePath = file;
        FilePage(2)->initActionPage();
        // A path is enough to unlock Next. The contents are not judged here: the EmptyFile case
        // below gets past this point and fails after the click.
        ASSERT_EQ(frame_->NextButton()->isEnabled(), !file.isEmpty());
    }
};

TEST_F(WizFirmwareTest, SendsTheFileInOneBlockPollsTheBusyBitAndSettles) {
    const QString file = WriteFile("panel.lcdfirm", QByteArray("\x01\x02\x04", 3));
    ASSERT_TRUE(control_.SetFlag("firmware_updating", true));
    // The printer finishes while the wizard waits for its second poll.
    OnSleep([this](int count, int) {
        // The hook runs inside the second wait, so the first poll still finds the printer busy and
        // the poll after this wait finds it done.
        if (count == 2) {
            control_.SetFlag("firmware_updating", false);
        }
    });
    ToFilePage(1, file);
    Next();
    EXPECT_EQ(Index(), 3);
    EXPECT_FALSE(Closed());
    EXPECT_TRUE(Events().empty());
    const std::vector<std::string> blocks = Blocks();
    ASSERT_EQ(blocks.size(), 1u);
    // The block is ESC, "Df;", the length 3 as decimal text, a semicolon, the three file bytes, a
    // semicolon, the byte 0x07, CR and a full stop, 13 bytes in all. Spelling it out here checks
    // BuildFirmwareBlock independently, which other tests then use for their expected value.
    EXPECT_EQ(blocks[0], std::string("\x1b\x44\x66\x3b\x33\x3b\x01\x02\x04\x3b\x07\x0d\x2e", 13));
    const std::vector<char> built = wizard::BuildFirmwareBlock("\x01\x02\x04", 3);
    EXPECT_EQ(std::string(built.begin(), built.end()), blocks[0]);
    // The first 3000 ms wait ends in a busy poll, the second in a clear one, and then the firmware
    // settling time follows.
    EXPECT_EQ(Sleeps(), (std::vector<int>{3000, 3000, 25000}));
    EXPECT_EQ(frame_->NextButton()->text(), "Finish");
}

TEST_F(WizFirmwareTest, APictureSettlesLongerAndAClearBitStillWaitsTheFullTime) {
    // One mebibyte gives a seven-digit length field. The odd factor 131 makes the pattern pass
    // through all byte values, so delimiters turn up inside the data: index 2 gives 269, which
    // masks to 13, a CR.
    QByteArray bytes(1 << 20, '\0');
    for (int i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>((i * 131 + 7) & 0xFF);
    }
    const QString file = WriteFile("logo.lcdbmp", bytes);
    ToFilePage(2, file);
    EXPECT_EQ(FilePage(2)->Member().filter, "(*.lcdbmp)");
    EXPECT_EQ(FilePage(2)->Member().timeoutMs, 300000u);
    Next();
    EXPECT_EQ(Index(), 3);
    // The printer was not set busy, so a single poll is enough, yet the picture's 55000 ms
    // settling time is still waited in full.
    EXPECT_EQ(Sleeps(), (std::vector<int>{3000, 55000}));
    const std::vector<std::string> blocks = Blocks();
    ASSERT_EQ(blocks.size(), 1u);
    const std::vector<char> expected = wizard::BuildFirmwareBlock(bytes.constData(), bytes.size());
    // Compared without printing a mebibyte on failure.
    EXPECT_TRUE(blocks[0] == std::string(expected.begin(), expected.end())) << blocks[0].size();
    EXPECT_EQ(blocks[0].substr(0, 12), "\x1b"
                                       "Df;1048576;");
    // The header is 12 bytes: ESC, "Df;", seven digits and a semicolon. The tail is 4: a
    // semicolon, one byte, CR and the full stop. With 1048576 data bytes that makes 1048592.
    EXPECT_EQ(blocks[0].size(), 12u + bytes.size() + 4u);
    // The same block as the firmware command-line tool writes for the file.
    const std::string out = root_.Path() + "/kyvcom.prn";
    // The tool writes its block to a file instead of the printer, which allows a byte-for-byte
    // comparison with what the wizard sent.
    ASSERT_EQ(
        kyvtest::RunProgram(kyvtest::BinDir() + "/KyvCom", {"-p", "Duvo", "-f", file.toStdString(), "-o", out}, 30000),
        0);
    QFile written(QString::fromStdString(out));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().toStdString() == blocks[0]);
}

TEST_F(WizFirmwareTest, ASettingGivesTheSettlingWait) {
    // Has to come before ToFilePage, because Start lays the extra settings over the file's values
    // before it builds the frame.
    extraSettings_.insert("FwSettleMs", "1200");
    ToFilePage(1, WriteFile("panel.lcdfirm", "abc"));
    Next();
    EXPECT_EQ(Index(), 3);
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(Sleeps(), (std::vector<int>{3000, 1200}));
}

TEST_F(WizFirmwareTest, APrinterWithoutThePanelStopsWithErrorSixAndGetsNothing) {
    // SetUp turned the panel on; it is off again before the check page reads the status. The file
    // is given on the command line, so a missing path cannot be the reason that no block arrives.
    ASSERT_TRUE(control_.SetFlag("lcd", false));
    ASSERT_TRUE(Start("wizfirmware.dat", LcdShell(), WriteFile("panel.lcdfirm", "x")));
    Next();
    EXPECT_EQ(Events(), std::vector<int>{6});
    EXPECT_TRUE(Closed());
    EXPECT_TRUE(Blocks().empty());
}

TEST_F(WizFirmwareTest, ChoosingAKindClearsAPathGivenOnTheCommandLine) {
    ASSERT_TRUE(Start("wizfirmware.dat", LcdShell(), WriteFile("panel.lcdfirm", "x")));
    EXPECT_FALSE(data_.firmwarePath.isEmpty());
    Next();
    auto* choice = dynamic_cast<wizard::UpdateChoiceView*>(frame_->Pages()[1].view->getWidget());
    ASSERT_NE(choice, nullptr);
    choice->Choice()->setCurrentIndex(1);
    choice->UpdateComboBoxIndexChanged(1);
    // The path belonged to no chosen kind, so picking one drops it and the user must select a file
    // again.
    EXPECT_TRUE(data_.firmwarePath.isEmpty());
    EXPECT_EQ(data_.updateType, 1);
    // Going back to index 0 withdraws the choice: the stored kind returns to 0 and Next locks
    // again.
    choice->Choice()->setCurrentIndex(0);
    choice->UpdateComboBoxIndexChanged(0);
    EXPECT_EQ(data_.updateType, 0);
    EXPECT_FALSE(frame_->NextButton()->isEnabled());
}

TEST_F(WizFirmwareTest, TooFewRightsShowTheWarningBoxAndRefuseTheStart) {
    // Both overrides must be in place before Start, which fails when the rights check refuses.
    // They last until the end of the test's scope.
    kyvtest::ScopedEnv os("KYVERN_OS_VERSION", "5.1.2600");
    kyvtest::ScopedEnv user("KYVERN_AS_USER", "1");
    EXPECT_FALSE(Start("wizfirmware.dat", LcdShell()));
    ASSERT_EQ(dialogs_.pages.size(), 1u);
    EXPECT_EQ(dialogs_.pages[0], QString()); // the message box, not an event dialog
    EXPECT_TRUE(Blocks().empty());
}

// Each failure of the file page: what the printer does, whether a block reached it and the sleeps asked.
struct FailureCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    QByteArray contents;
    std::function<void(FirmwareWizardDriver&)> arrange;
    // 0 means the page gave up before sending; 1 means the failure came after the block had
    // arrived.
    size_t blocks;
    std::vector<int> sleeps;
};

// The tests address the rows by index. An empty arrange leaves the printer as SetUp made it. An
// "OK" followed by CR is no valid reply: the page fails without a single busy poll, just as for a
// refused block.
const FailureCase kFailures[] = {
    {"EmptyFile", QByteArray(), {}, 0, {}},
    {"ReplyOkWithCr", "abc", [](FirmwareWizardDriver& t) { t.control_.SetReply("Df", "OK\r"); }, 1, {}},
    {"BlockRefused", "abc", [](FirmwareWizardDriver& t) { t.control_.SetReply("Df", "ERROR PARAMETRES"); }, 1, {}},
    {"LinkLostWhilePolling",
     "abc",
     [](FirmwareWizardDriver& t) {
         t.control_.SetFlag("firmware_updating", true);
         t.OnSleep([&t](int count, int) {
             // Power goes off during the second wait: the first poll succeeds and finds the
             // printer busy, the second gets no status.
             if (count == 2) {
                 t.control_.SetPower(false);
             }
         });
     },
     1,
     {3000, 3000}},
    {"BusyPastTheDeadline",
     "abc",
     [](FirmwareWizardDriver& t) {
         t.control_.SetFlag("firmware_updating", true);
         // Three waits of 3000 ms use up the 9000 ms with the bit still set, so the page fails and
         // the settling wait is not reached.
         t.extraSettings_.insert("FwBusyDeadlineMs", "9000");
     },
     1,
     {3000, 3000, 3000}},
};

class WizFirmwareFailureTest : public WizFirmwareTest, public ::testing::WithParamInterface<int> {};

TEST_P(WizFirmwareFailureTest, EndsWithErrorFive) {
    const FailureCase& c = kFailures[GetParam()];
    if (c.arrange) {
        // Runs before the frame is built, since a row may add settings that Start reads.
        c.arrange(*this);
    }
    ToFilePage(1, WriteFile("panel.lcdfirm", c.contents));
    Next();
    // All the rows end alike, with message 5 and a closed window; the block count and the waits
    // show at which stage the page stopped.
    EXPECT_EQ(Events(), std::vector<int>{5});
    EXPECT_TRUE(Closed());
    EXPECT_EQ(Blocks().size(), c.blocks);
    EXPECT_EQ(Sleeps(), c.sleeps);
}

// The range is computed from the table's size, so a new row is run without a change here.
INSTANTIATE_TEST_SUITE_P(FilePage, WizFirmwareFailureTest,
                         ::testing::Range(0, static_cast<int>(sizeof(kFailures) / sizeof(kFailures[0]))),
                         [](const ::testing::TestParamInfo<int>& info) { return kFailures[info.param].name; });

TEST_F(WizFirmwareTest, ScreenshotsOfEveryPageBothDirections) {
    for (const QString language : {"en", "ar"}) {
        // The language is stored and synced first because the frame picks it up while it is being
        // built.
        QSettings store(wizard::MainWizardFrameUI::UserSettingsFile("Kyvern"), QSettings::IniFormat);
        store.setValue("User/LanguageID", language);
        store.sync();
        const QString file = WriteFile("f.bin", "abc");
        ASSERT_TRUE(Start("wizfirmware.dat", LcdShell(), file));
        EXPECT_EQ(QApplication::layoutDirection(), language == "ar" ? Qt::RightToLeft : Qt::LeftToRight);
        for (int index = 0; index < 4; ++index) {
            ASSERT_EQ(Index(), index);
            if (index == 1) {
                auto* choice = dynamic_cast<wizard::UpdateChoiceView*>(frame_->Pages()[1].view->getWidget());
                ASSERT_NE(choice, nullptr);
                choice->Choice()->setCurrentIndex(1);
                choice->UpdateComboBoxIndexChanged(1);
            }
            if (index == 2) {
                // The choice on the previous page cleared the path given to Start, and without one
                // Next would stay locked.
                data_.firmwarePath = file;
                FilePage(2)->initActionPage();
            }
            if (auto* view = frame_->PageStack()->currentWidget()->findChild<QWebView*>()) {
                // Web content loads asynchronously; without this wait the picture and the text
                // checks could meet an empty document.
                EXPECT_TRUE(QTest::qWaitFor([&] { return !view->page()->mainFrame()->toPlainText().isEmpty(); }, 5000));
            }
            const QImage shot = frame_->grab().toImage();
            shot.save(TestOutputDir() + QString("/page%1-%2.png").arg(index + 1).arg(language));
            EXPECT_EQ(shot.size(), QSize(640, 480));
            // More than 20 colours rules out a blank or barely painted page.
            EXPECT_GT(ColourCount(shot), 20u);
            ExpectReadableTexts(frame_.get(), frame_->PageStack()->currentWidget(), language,
                                QString("page %1 (%2)").arg(index + 1).arg(language));
            // The last page's button is Finish, so it is not clicked.
            if (index + 1 < 4) {
                Next();
            }
        }
        frame_.reset();
        // The direction belongs to the whole application and would otherwise carry over from
        // Arabic into later tests.
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }
    EXPECT_TRUE(Events().empty());
}

} // namespace
