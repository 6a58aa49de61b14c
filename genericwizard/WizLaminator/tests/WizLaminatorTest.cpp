// The lamination wizard in the test process against the emulator's printer over the direct layer: the
// checkpoint tables, the laminator check, the card count, the card loop in and out of controlled mode with its
// pauses, the retries and stops of the checkpoints, the failures of the run, and screenshots of every page.
#include "WizardDriver.h"

#include "LaminatorPages.h"
#include "WizardContext.h"
#include "WizardSleep.h"

#include <platform/MachineRoot.h>

#include <QSettings>
#include <QSpinBox>
#include <QStackedWidget>
#include <QThread>
#include <QThreadPool>
#include <QWebFrame>

#include <algorithm>
#include <mutex>

namespace {

constexpr uint8_t kControlledMode = 0x40; // S[18]

class WzLaminator : public WizardDriver {
protected:
    void SetUp() override {
        WizardDriver::SetUp();
        settings_.clear();
        ASSERT_TRUE(wizard::LoadDataFile(appPath_ + "wizlaminator.dat", settings_));
        // A laminator outside controlled mode, whose laminations end at once unless a test gives them time.
        ASSERT_TRUE(control_.SetFlag("laminator", true));
        ASSERT_TRUE(SetLaminationMs(0));
        wizard::SetSleeper([this](int ms) {
            std::lock_guard<std::mutex> lock(sleepsMutex_);
            sleeps_.push_back(ms);
        });
    }
    void TearDown() override {
        wizard::SetSleeper({});
        WizardDriver::TearDown();
    }
    // How long the printer's laminations keep the lamination bit (S[17] 0x02) set.
    bool SetLaminationMs(int ms) {
        std::string answer;
        return control_.Request("{\"op\":\"set_lamination\",\"ms\":" + std::to_string(ms) + "}", &answer);
    }
    bool StartLaminator(const QStringList& arguments = {}) {
        frame_ = std::make_unique<wizard::MainWizardFrameUI>(nullptr, QStringList{"WizLaminator"} + arguments, appPath_,
                                                             &settings_);
        frame_->SetPageCounts(4, 3);
        if (!frame_->Initialize()) {
            return false;
        }
        frame_->show();
        return true;
    }
    // Starts without the selection page, passes the laminator check and sets the card count.
    void ToLamination(int cards) {
        ASSERT_TRUE(StartLaminator({"prnname=Duvo"}));
        Next();
        ASSERT_EQ(Index(), 1);
        auto* spin = frame_->PageStack()->currentWidget()->findChild<QSpinBox*>();
        ASSERT_NE(spin, nullptr);
        spin->setValue(cards);
        control_.ClearJournal();
        Sleeps();
    }
    std::vector<int> Sleeps() {
        std::lock_guard<std::mutex> lock(sleepsMutex_);
        std::vector<int> taken;
        taken.swap(sleeps_);
        return taken;
    }
    // The card commands of the journal, without the link's own.
    std::vector<std::string> CardCommands() {
        std::vector<std::string> commands;
        for (const std::string& c : Commands()) {
            if (c != "Pem;2" && c != "Pem;0") {
                commands.push_back(c);
            }
        }
        return commands;
    }

    std::mutex sleepsMutex_;
    std::vector<int> sleeps_;
};

TEST(WzLaminatorTables, FirstConditionWins) {
    using wizard::Checkpoint;
    struct Case {
        Checkpoint checkpoint;
        std::vector<std::pair<int, uint8_t>> bytes;
        int warning; // 0: passes
    };
    const Case cases[] = {
        {Checkpoint::Warranty, {}, 0},
        {Checkpoint::Warranty, {{6, 0x40 | 0x80}}, 0}, // out of warranty, but the cleaning was done
        {Checkpoint::Warranty, {{6, 0x01 | 0x40}}, 21},
        {Checkpoint::Warranty, {{6, 0x40}}, 22},
        {Checkpoint::BeforeLamination, {{4, 0x02}}, 0},
        {Checkpoint::BeforeLamination, {{4, 0x00}, {22, 0x40}}, 6}, // no card ready comes first
        {Checkpoint::BeforeLamination, {{4, 0x02}, {22, 0x10 | 0x40}}, 13},
        {Checkpoint::BeforeLamination, {{4, 0x02}, {22, 0x40 | 0x08}}, 11},
        {Checkpoint::BeforeLamination, {{4, 0x02}, {22, 0x08 | 0x20}}, 10},
        {Checkpoint::BeforeLamination, {{4, 0x02}, {22, 0x20 | 0x80}}, 9},
        {Checkpoint::BeforeLamination, {{4, 0x02}, {22, 0x80}, {21, 0x40}}, 7},
        {Checkpoint::BeforeLamination, {{4, 0x02}, {21, 0x40}, {18, 0x80}}, 8},
        {Checkpoint::BeforeLamination, {{4, 0x02}, {18, 0x80 | kControlledMode}}, 12},
        {Checkpoint::AfterLamination, {{23, 0x00}}, 0},
        {Checkpoint::AfterLamination, {{23, 0x20 | 0x10}}, 15},
        {Checkpoint::AfterLamination, {{23, 0x10 | 0x40}}, 14},
        {Checkpoint::AfterLamination, {{23, 0x40 | 0x08}}, 5},
        {Checkpoint::AfterLamination, {{23, 0x08 | 0x80}}, 20},
        {Checkpoint::AfterLamination, {{23, 0x80}}, 16},
    };
    int row = 0;
    for (const Case& c : cases) {
        uint8_t status[wizard::kRawStatusSize] = {};
        for (const auto& b : c.bytes) {
            status[b.first] = b.second;
        }
        EXPECT_EQ(wizard::FirstCondition(c.checkpoint, status).warningId, c.warning) << "row " << row;
        ++row;
    }
}

TEST_F(WzLaminator, PagesAndLaminatorCheck) {
    ASSERT_TRUE(StartLaminator());
    EXPECT_EQ(frame_->PageCount(), 4);
    Choose("Duvo");
    Next();
    ASSERT_EQ(Index(), 1);
    auto* view = frame_->PageStack()->currentWidget()->findChild<QWebView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->url().toLocalFile().endsWith("/Common/en/doc19.html"));
    EXPECT_TRUE(frame_->PreviousButton()->isVisible());
    frame_.reset();

    // Without a laminator: error 4, the wizard ends.
    ASSERT_TRUE(control_.SetFlag("laminator", false));
    ASSERT_TRUE(StartLaminator({"prnname=Duvo"}));
    EXPECT_EQ(frame_->PageCount(), 3);
    EXPECT_FALSE(frame_->PreviousButton()->isVisible());
    Next();
    EXPECT_EQ(Events("ERROR"), std::vector<int>{4});
    EXPECT_TRUE(Closed());
}

TEST_F(WzLaminator, CardCountIsKeptAndBounded) {
    ToLamination(5);
    EXPECT_EQ(frame_->Context().duvoCount, 5);
    auto* spin = frame_->PageStack()->currentWidget()->findChild<QSpinBox*>();
    spin->setValue(0);
    EXPECT_EQ(spin->value(), 1);
    spin->setValue(12000);
    EXPECT_EQ(spin->value(), 9999);
    spin->setValue(5);
    Previous();
    ASSERT_EQ(Index(), 0);
    Next();
    ASSERT_EQ(Index(), 1);
    EXPECT_EQ(spin->value(), 5);
    EXPECT_TRUE(frame_->NextButton()->isEnabled());
}

TEST_F(WzLaminator, CardLoopInAndOutOfControlledMode) {
    struct Case {
        int cards;
        bool controlled;
        std::vector<std::string> commands;
        std::vector<int> sleeps;
    };
    const Case cases[] = {
        {1, false, {"Si", "Se"}, {2000, 500}},
        {1, true, {"Si", "Se"}, {2000, 500}},
        // Outside controlled mode the next card goes in as soon as "Se" was answered: no pause before it.
        {3, false, {"Si", "Se", "Si", "Se", "Si", "Se"}, {2000, 500, 500, 500}},
        // In controlled mode after the previous card is out, with the pause.
        {3, true, {"Si", "Se", "Si", "Se", "Si", "Se"}, {2000, 500, 2000, 500, 2000, 500}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(control_.SetFlag("controlled_mode", c.controlled));
        ToLamination(c.cards);
        Next();
        EXPECT_EQ(Index(), 2) << c.cards << " " << c.controlled;
        EXPECT_TRUE(dialogs_.shown.empty());
        EXPECT_EQ(CardCommands(), c.commands) << c.cards << " " << c.controlled;
        EXPECT_EQ(Sleeps(), c.sleeps) << c.cards << " " << c.controlled;
        EXPECT_EQ(frame_->NextButton()->text(), "Finish");
        EXPECT_FALSE(frame_->PreviousButton()->isVisible());
        EXPECT_FALSE(frame_->AbortButton()->isVisible());
        Next();
        EXPECT_TRUE(Closed());
    }
}

TEST_F(WzLaminator, CheckpointRetriesWithoutHoldingTheLink) {
    // No card ready: the warning's first answer inserts one, pauses and checks again; the link is closed
    // while the warning is open.
    ASSERT_TRUE(control_.SetReply("Si", "OK")); // the first card does not reach the printer
    ToLamination(1);
    std::string lastBeforeWarning;
    dialogs_.answers = {Accept([&] {
        const auto commands = Commands();
        lastBeforeWarning = commands.empty() ? "" : commands.back();
        control_.ClearReply("Si");
    })};
    Next();
    EXPECT_EQ(Events("WARNING"), std::vector<int>{6});
    EXPECT_EQ(lastBeforeWarning, "Pem;0");
    EXPECT_EQ(Index(), 2);
    EXPECT_EQ(CardCommands(), (std::vector<std::string>{"Si", "Si", "Se"}));
    EXPECT_EQ(Sleeps(), (std::vector<int>{2000, 2000, 500}));
    frame_.reset();

    // An error after the lamination: retried with "Scs;l" for the same card.
    dialogs_.shown.clear();
    ToLamination(1);
    ASSERT_TRUE(control_.SetFlag("lamination_error", true));
    dialogs_.answers = {Accept()};
    Next();
    EXPECT_EQ(Events("WARNING"), std::vector<int>{5});
    EXPECT_EQ(Index(), 2);
    EXPECT_EQ(CardCommands(), (std::vector<std::string>{"Si", "Se", "Scs;l", "Se"}));
    frame_.reset();

    // The out-of-warranty warning accepted carries on.
    dialogs_.shown.clear();
    ASSERT_TRUE(control_.SetFlag("clean_out_of_warranty", true));
    ToLamination(1);
    dialogs_.answers = {Accept()};
    Next();
    EXPECT_EQ(Events("WARNING"), std::vector<int>{22});
    EXPECT_EQ(Index(), 2);
    ASSERT_TRUE(control_.SetFlag("clean_out_of_warranty", false));
}

TEST_F(WzLaminator, StopsAndFailures) {
    // A warning answered with stop: "Scs", no error dialog, the wizard ends.
    ToLamination(1);
    ASSERT_TRUE(control_.SetFlag("laminator_cover_open", true));
    dialogs_.answers = {Reject()};
    Next();
    EXPECT_EQ(Events("WARNING"), std::vector<int>{11});
    EXPECT_TRUE(Events("ERROR").empty());
    EXPECT_EQ(CardCommands(), (std::vector<std::string>{"Si", "Scs"}));
    EXPECT_TRUE(Closed());
    ASSERT_TRUE(control_.SetFlag("laminator_cover_open", false));

    EXPECT_EQ(frame_->ExitCode(), wizard::MainWizardFrameUI::kExitFailed);

    // "ERROR CDE" to "Se": "Scs" and error 18, read in a window that is still there once the run has ended and
    // everything it sent has arrived; then the wizard ends as failed.
    dialogs_.shown.clear();
    ASSERT_TRUE(control_.SetReply("Se", "ERROR CDE"));
    ToLamination(3);
    bool shownInTheWindow = false;
    dialogs_.onShow = [&](QDialog&) {
        QThreadPool::globalInstance()->waitForDone(30000);
        QCoreApplication::processEvents();
        shownInTheWindow = frame_->isVisible();
    };
    Next();
    dialogs_.onShow = nullptr;
    EXPECT_EQ(Events("ERROR"), std::vector<int>{18});
    EXPECT_TRUE(shownInTheWindow);
    EXPECT_EQ(CardCommands(), (std::vector<std::string>{"Si", "Se", "Scs"}));
    EXPECT_TRUE(Closed());
    EXPECT_EQ(frame_->ExitCode(), wizard::MainWizardFrameUI::kExitFailed);
    ASSERT_TRUE(control_.ClearReply("Se"));

    // A lamination that never ends: the wait gives up after its limit with error 17.
    dialogs_.shown.clear();
    settings_.insert("LaminationWaitLimit", "1");
    wizard::SetSleeper([](int) { QThread::msleep(20); });
    ASSERT_TRUE(control_.SetFlag("laminating", true));
    ToLamination(1);
    Next();
    EXPECT_EQ(Events("ERROR"), std::vector<int>{17});
    EXPECT_EQ(CardCommands(), (std::vector<std::string>{"Si", "Se", "Scs"}));
    EXPECT_TRUE(Closed());
    EXPECT_EQ(frame_->ExitCode(), wizard::MainWizardFrameUI::kExitFailed);
}

TEST_F(WzLaminator, WaitsForTheEndOfEachLamination) {
    // Each lamination keeps the lamination bit set for 1 s; the run polls it every 500 ms (20 ms here).
    ASSERT_TRUE(SetLaminationMs(1000));
    wizard::SetSleeper([this](int ms) {
        {
            std::lock_guard<std::mutex> lock(sleepsMutex_);
            sleeps_.push_back(ms);
        }
        QThread::msleep(20);
    });
    struct Case {
        bool controlled;
        bool secondCardAfterTheEnd; // the second "Si" waits for the end of the first lamination
    };
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(c.controlled ? "controlled mode" : "not in controlled mode");
        ASSERT_TRUE(control_.SetFlag("controlled_mode", c.controlled));
        ToLamination(2);
        Next();
        EXPECT_EQ(Index(), 2);
        EXPECT_TRUE(dialogs_.shown.empty());
        std::vector<kyvemu::EmulatorJournalEntry> entries;
        ASSERT_TRUE(control_.Journal(&entries));
        std::vector<int64_t> se;
        std::vector<int64_t> si;
        int64_t closed = 0; // the run's "Pem;0" as it lets the printer go
        for (const auto& e : entries) {
            if (e.kind == "command" && (e.text == "Se" || e.text == "Si")) {
                (e.text == "Se" ? se : si).push_back(e.timeUs);
            } else if (e.kind == "command" && e.text == "Pem;0") {
                closed = e.timeUs;
            }
        }
        ASSERT_EQ(se.size(), 2u);
        ASSERT_EQ(si.size(), 2u);
        EXPECT_EQ(si[1] - se[0] >= 1000000, c.secondCardAfterTheEnd) << (si[1] - se[0]) << " us";
        // The last lamination was waited for too, polled every (shortened) 500 ms.
        EXPECT_GE(closed - se[1], 1000000);
        const std::vector<int> sleeps = Sleeps();
        EXPECT_GE(std::count(sleeps.begin(), sleeps.end(), 500), 4);
        frame_.reset();
    }
}

QString TestOutputDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString dir =
        QString::fromStdString(kyvtest::BinDir()) + "/../test-output/" + info->test_suite_name() + "." + info->name();
    QDir().mkpath(dir);
    return QDir(dir).absolutePath();
}

TEST_F(WzLaminator, ScreenshotsOfEveryPageBothDirections) {
    for (const QString language : {"en", "ar"}) {
        QSettings store(wizard::MainWizardFrameUI::UserSettingsFile("Kyvern"), QSettings::IniFormat);
        store.setValue("User/LanguageID", language);
        store.sync();
        ASSERT_TRUE(StartLaminator());
        Choose("Duvo");
        for (int index = 0; index < 4; ++index) {
            ASSERT_EQ(Index(), index);
            if (index == 1 || index == 3) {
                auto* view = frame_->PageStack()->currentWidget()->findChild<QWebView*>();
                ASSERT_NE(view, nullptr);
                ASSERT_TRUE(QTest::qWaitFor([&] { return !view->page()->mainFrame()->toPlainText().isEmpty(); }, 5000));
                // The laminator's pages, common to the driver types, in the wizard's language.
                EXPECT_TRUE(view->url().toLocalFile().contains(QString("/html/Common/%1/").arg(language)))
                    << view->url().toLocalFile().toStdString();
            }
            ExpectWindowTexts(language);
            const QImage shot = frame_->grab().toImage();
            EXPECT_EQ(shot.size(), QSize(640, 480));
            EXPECT_TRUE(shot.save(TestOutputDir() + QString("/page%1-%2.png").arg(index).arg(language)));
            if (index < 3) {
                Next();
            }
        }
        frame_.reset();
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }
}

} // namespace
