// The flip-over activation wizard in the test process against the emulator's printer: the shell's page lists
// and rights check, the module check, the cover and ribbon check, and the wait for the module with its sleeps.
#include "PageShots.h"
#include "WizardDriver.h"

#include "FlipperPages.h"
#include "MainWizardFrameUI.h"
#include "WizardContext.h"
#include "WizardProgram.h"
#include "WizardRights.h"
#include "WizardSleep.h"

#include "ScopedEnv.h"

#include <platform/MachineRoot.h>
#include <platform/Registry.h>

#include <QMessageBox>
#include <QSettings>
#include <QStackedWidget>
#include <QWebFrame>

#include <atomic>
#include <mutex>

namespace {

// Runs the wizard in the test process with a sleeper that records each wait instead of taking it.
// The page's work calls the sleeper on a worker thread, so sleeps_ is reached under sleepsMutex_,
// and a test can change the emulator at an exact sleep through onSleep_.
class WzFlipper : public WizardDriver {
protected:
    void SetUp() override {
        WizardDriver::SetUp();
        // Whatever the base set-up put in settings_ is dropped, so the wizard sees the values of
        // its own file plus those a test inserts.
        settings_.clear();
        ASSERT_TRUE(wizard::LoadDataFile(appPath_ + "wizflipper.dat", settings_));
        // These three flags are the state in which the module check and the cover and ribbon check
        // both pass; a test then changes just the flag it is about.
        ASSERT_TRUE(control_.SetFlag("cover_open", true));
        ASSERT_TRUE(control_.SetFlag("no_ribbon", true)); // "Rrt;type": "ERR RIB DETECTION"
        ASSERT_TRUE(control_.SetFlag("flip", false));     // the default printer reports the module
        wizard::SetSleeper([this](int ms) {
            std::lock_guard<std::mutex> lock(sleepsMutex_);
            sleeps_.push_back(ms);
            // The count is taken after the push, so the first sleep gives 1, and it starts again
            // at 1 once Sleeps() has emptied the list. The callback runs with sleepsMutex_ held
            // and must not call Sleeps(), which would wait for the same lock.
            if (onSleep_) {
                onSleep_(static_cast<int>(sleeps_.size()));
            }
        });
    }
    void TearDown() override {
        // The sleeper captures this fixture, so it is taken out before the fixture is destroyed.
        wizard::SetSleeper({});
        WizardDriver::TearDown();
    }
    // Builds a new frame on each call, so a test can start the wizard several times. The frame
    // gets the address of settings_, so a setting has to be inserted before the call to be there
    // from the start. False means that Initialize() refused the start.
    bool StartFlipper(const QStringList& arguments = {}) {
        frame_ = std::make_unique<wizard::MainWizardFrameUI>(nullptr, QStringList{"WizFlipper"} + arguments, appPath_,
                                                             &settings_);
        // Set before Initialize(), which checks the pages against these counts.
        frame_->SetPageCounts(7, 6);
        if (!frame_->Initialize()) {
            return false;
        }
        frame_->show();
        return true;
    }
    // Hands over the recorded sleeps and empties the list in one locked step. Tests also call it
    // for the emptying alone, to drop the sleeps of earlier pages.
    std::vector<int> Sleeps() {
        std::lock_guard<std::mutex> lock(sleepsMutex_);
        std::vector<int> taken;
        taken.swap(sleeps_);
        return taken;
    }

    std::mutex sleepsMutex_;
    std::vector<int> sleeps_;
    std::function<void(int count)> onSleep_; // on the worker thread, after each recorded sleep
};

TEST_F(WzFlipper, PageListsAndArguments) {
    ASSERT_TRUE(StartFlipper());
    EXPECT_EQ(frame_->PageCount(), 7);
    Choose("Duvo");
    Next();
    ASSERT_EQ(Index(), 1);
    // After a selection page the module check carries its own title, 71; as the first page, in the
    // start with a printer name below, it carries 70.
    EXPECT_EQ(frame_->Pages()[1].page->getTitleID(), "71");
    ASSERT_TRUE(StartFlipper({"prnname=\"Duvo\""}));
    EXPECT_EQ(frame_->PageCount(), 6);
    EXPECT_EQ(frame_->Context().printerName, "\"Duvo\""); // the quotes are kept
    EXPECT_EQ(frame_->Pages()[0].page->getTitleID(), "70");
    // A name of 121 characters is not taken as a selection, so the wizard falls back to 7 pages
    // with the selection page.
    ASSERT_TRUE(StartFlipper({"prnname=" + QString(121, 'x')}));
    EXPECT_EQ(frame_->PageCount(), 7);
    // With this setting a printer name on the command line stops the start altogether.
    settings_.insert("NoSelectPrn", "1");
    EXPECT_FALSE(StartFlipper({"prnname=Duvo"}));
}

// A page count one short (as a main.cpp that forgot a new page would give) stops the start and says which page
// found no place, with and without the printer selection.
TEST_F(WzFlipper, APageCountOneShortStopsTheStartNamingThePage) {
    const std::string program = QCoreApplication::applicationName().toStdString();
    for (const bool selection : {true, false}) {
        frame_ = std::make_unique<wizard::MainWizardFrameUI>(
            nullptr, selection ? QStringList{"WizFlipper"} : QStringList{"WizFlipper", "prnname=Duvo"}, appPath_,
            &settings_);
        // One less than the 7 and 6 pages needed, so all pages but the last find a place and the
        // message names Page6K in both rounds.
        frame_->SetPageCounts(6, 5);
        // The capture spans Initialize() alone, so the exact comparison below sees nothing written
        // by other steps.
        testing::internal::CaptureStderr();
        const bool started = frame_->Initialize();
        const std::string written = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(started) << selection;
        EXPECT_EQ(written, program + ": page 6 (Page6K) does not fit the " + (selection ? "6" : "5") +
                               " pages that main.cpp gives this wizard\n");
        frame_.reset();
    }
}

// An administrator passes on both systems. Another user passes only in the row with version
// 10.0.19045 and EnableLUA 1; on 5.1.2600, or with EnableLUA 0, the check shows one message and
// fails.
TEST_F(WzFlipper, RightsCheckTable) {
    struct Case {
        const char* os;
        int enableLua;
        bool administrator;
        bool passes;
    };
    const Case cases[] = {
        {"5.1.2600", 0, false, false},  {"5.1.2600", 0, true, true},   {"10.0.19045", 0, false, false},
        {"10.0.19045", 1, false, true}, {"10.0.19045", 0, true, true},
    };
    // The check takes its text from the frame's resources, so a started frame is needed although
    // no page is used.
    ASSERT_TRUE(StartFlipper({"prnname=Duvo"}));
    for (const Case& c : cases) {
        namespace reg = platform::registry;
        ASSERT_EQ(reg::SetDword(reg::Root::LocalMachine,
                                "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System", "EnableLUA",
                                static_cast<uint32_t>(c.enableLua)),
                  0u);
        kyvtest::ScopedEnv os("KYVERN_OS_VERSION", c.os);
        // The variable says whether to act as a plain user, so an administrator is "0".
        kyvtest::ScopedEnv user("KYVERN_AS_USER", c.administrator ? "0" : "1");
        QString shownText;
        dialogs_.onShow = [&](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                shownText = box->text();
            }
        };
        // Emptied for each row, so the size below counts this row's dialogs only.
        dialogs_.shown.clear();
        EXPECT_EQ(wizard::PassesRightsCheck(nullptr, frame_->Resources()), c.passes) << c.os;
        EXPECT_EQ(dialogs_.shown.size(), c.passes ? 0u : 1u) << c.os;
        if (!c.passes) {
            EXPECT_EQ(shownText, "You need administrator rights to run this wizard.");
        }
    }
}

// A module reported before the start ends the wizard on its first page with error 11, so the later
// steps are never reached.
TEST_F(WzFlipper, ModuleAlreadyReported) {
    ASSERT_TRUE(control_.SetFlag("flip", true));
    ASSERT_TRUE(StartFlipper({"prnname=Duvo"}));
    Next();
    EXPECT_EQ(Events("ERROR"), std::vector<int>{11});
    EXPECT_TRUE(Closed());
}

TEST_F(WzFlipper, CoverAndRibbon) {
    ASSERT_TRUE(StartFlipper({"prnname=Duvo"}));
    Next();
    ASSERT_EQ(Index(), 1) << (dialogs_.shown.empty() ? -1 : dialogs_.shown[0].eventId);
    // Cover closed: warning 9 before any command; accepted once the cover is open, then the ribbon is asked.
    ASSERT_TRUE(control_.SetFlag("cover_open", false));
    ASSERT_TRUE(control_.SetFlag("no_ribbon", false));
    // Clears what the start and the first page sent, so the commands counted below belong to the
    // cover and ribbon page.
    control_.ClearJournal();
    std::vector<std::string> beforeWarning;
    // The answers are used in order, one for each warning. The first copies the journal before it
    // opens the cover, which shows that the ribbon had not been asked for by then; the second
    // takes the ribbon out.
    dialogs_.answers = {Accept([&] {
                            beforeWarning = Commands();
                            control_.SetFlag("cover_open", true);
                        }),
                        Accept([&] { control_.SetFlag("no_ribbon", true); })};
    Next();
    EXPECT_EQ(beforeWarning, std::vector<std::string>{"Pem;2"});
    EXPECT_EQ(Events("WARNING"), (std::vector<int>{9, 9}));
    EXPECT_EQ(Index(), 2);
    // Three attempts but two questions: the first stops at the closed cover, the second finds the
    // ribbon still in, and the third passes.
    EXPECT_EQ(Count("Rrt;type"), 2);
    // Declined: the page stays.
    frame_.reset();
    dialogs_.shown.clear();
    ASSERT_TRUE(StartFlipper({"prnname=Duvo"}));
    Next();
    // The cover is still open from the first half, so the ribbon alone causes the warning that is
    // declined here.
    ASSERT_TRUE(control_.SetFlag("no_ribbon", false));
    dialogs_.answers = {Reject()};
    Next();
    EXPECT_EQ(Index(), 1);
    EXPECT_FALSE(Closed());
}

TEST_F(WzFlipper, WaitForTheModule) {
    struct Case {
        int appearsAfterSleeps; // -1: never; 0: at the first poll
        std::vector<int> sleeps;
        int error;
    };
    const Case cases[] = {
        {0, std::vector<int>(10, 1000), 0},  // at the first poll: ten sleeps of 1 s still
        {11, std::vector<int>(11, 1000), 0}, // at the twelfth poll (11 s): at once
        {5, std::vector<int>(10, 1000), 0},  // at the sixth poll (5 s): five more
        {-1, std::vector<int>(20, 1000), 8}, // never: 20 polls, message 8
    };
    kyvemu::EmulatorControl worker; // the sleeper's own connection, used on the worker thread only
    ASSERT_TRUE(worker.Connect(emulator_.ControlPath()));
    for (const Case& c : cases) {
        // The case before may have left the module reported, and the first page would then stop
        // with error 11 instead of reaching the wait.
        ASSERT_TRUE(control_.SetFlag("flip", false));
        dialogs_.shown.clear();
        ASSERT_TRUE(StartFlipper({"prnname=Duvo"}));
        NextUntil(2);
        // Empties the list so that the counts given to onSleep_ start at 1 with the wait itself.
        Sleeps();
        // For case 0 the module is switched on here, after the first page has passed and before
        // the first poll.
        ASSERT_TRUE(control_.SetFlag("flip", c.appearsAfterSleeps == 0));
        onSleep_ = [&](int count) {
            if (count == c.appearsAfterSleeps) {
                worker.SetFlag("flip", true);
            }
        };
        Next();
        // The callback refers to this round's case, so it is removed before the loop moves on.
        onSleep_ = nullptr;
        EXPECT_EQ(Sleeps(), c.sleeps) << c.appearsAfterSleeps;
        if (c.error) {
            EXPECT_EQ(Events("ERROR"), std::vector<int>{c.error});
            EXPECT_TRUE(Closed());
        } else {
            EXPECT_TRUE(dialogs_.shown.empty());
            EXPECT_EQ(Index(), 3);
        }
    }
}

TEST_F(WzFlipper, ASettingGivesTheLeastSettlingTime) {
    // 2500 lies between two and three sleeps of 1000: after two only 2000 ms have passed, so a
    // third is needed.
    settings_.insert("FlipSettleMs", "2500");
    ASSERT_TRUE(StartFlipper({"prnname=Duvo"}));
    NextUntil(2);
    Sleeps();
    ASSERT_TRUE(control_.SetFlag("flip", true));
    Next();
    EXPECT_EQ(Sleeps(), std::vector<int>(3, 1000)); // reported at the first poll: 2.5 s in whole polls
    EXPECT_EQ(Index(), 3);
}

// Gives each test a folder of its own, named after suite and test, and creates it with its parents
// if needed.
QString TestOutputDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString dir =
        QString::fromStdString(kyvtest::BinDir()) + "/../test-output/" + info->test_suite_name() + "." + info->name();
    QDir().mkpath(dir);
    return QDir(dir).absolutePath();
}

TEST_F(WzFlipper, ScreenshotsOfEveryPageBothDirections) {
    for (const QString language : {"en", "ar"}) {
        QSettings store(wizard::MainWizardFrameUI::UserSettingsFile("Kyvern"), QSettings::IniFormat);
        // The language is written to the user's settings file and flushed before the frame is
        // built, so the wizard starts in it.
        store.setValue("User/LanguageID", language);
        store.sync();
        ASSERT_TRUE(control_.SetFlag("flip", false));
        ASSERT_TRUE(StartFlipper());
        Choose("Duvo");
        for (int index = 0; index < 7; ++index) {
            ASSERT_EQ(Index(), index);
            // With the selection page at index 0 the wait for the module is at index 3. Reporting
            // the module any sooner would fail the check at index 1; without it the wait would end
            // in error 8.
            if (index == 3) {
                control_.SetFlag("flip", true);
            }
            if (index > 0) {
                auto* view = frame_->PageStack()->currentWidget()->findChild<QWebView*>();
                ASSERT_NE(view, nullptr);
                // The HTML is loaded asynchronously; without this wait of up to 5 s the picture
                // could show an empty page.
                ASSERT_TRUE(QTest::qWaitFor([&] { return !view->page()->mainFrame()->toPlainText().isEmpty(); }, 5000));
                // The page in the wizard's language.
                EXPECT_TRUE(view->url().toLocalFile().contains(QString("/%1/").arg(language)))
                    << view->url().toLocalFile().toStdString();
            }
            ExpectPageInLanguage(frame_.get(), language, index);
            const QImage shot = frame_->grab().toImage();
            EXPECT_EQ(shot.size(), QSize(640, 480));
            EXPECT_TRUE(shot.save(TestOutputDir() + QString("/page%1-%2.png").arg(index).arg(language)));
            if (index < 6) {
                Next();
            }
        }
        frame_.reset();
        // The direction belongs to the whole application, so it is put back to keep the Arabic
        // round from affecting later tests.
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }
}

} // namespace
