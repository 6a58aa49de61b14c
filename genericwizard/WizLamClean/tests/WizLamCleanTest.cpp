// The laminator cleaning wizard in the test process against the emulator's printer over the direct layer:
// the readiness table, the page lists, the laminator and film check, the cleaning run with its complaints and
// errors, and screenshots of every page in both directions.
#include "PageShots.h"
#include "WizardDriver.h"

#include "LamCleanPages.h"
#include "WizardContext.h"

#include <platform/MachineRoot.h>

#include <QSettings>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QWebFrame>

namespace {

class WzLamClean : public WizardDriver {
protected:
    void SetUp() override {
        WizardDriver::SetUp();
        settings_.clear();
        ASSERT_TRUE(wizard::LoadDataFile(appPath_ + "wizlamclean.dat", settings_));
        SetLaminator(true, true);
    }
    // The laminator (S[17] 0x08), its film taken out (S[22] 0x80) and its cover open (S[22] 0x40).
    void SetLaminator(bool fitted, bool filmOut, bool coverOpen = false) {
        ASSERT_TRUE(control_.SetFlag("laminator", fitted));
        ASSERT_TRUE(control_.SetFlag("no_film", filmOut));
        ASSERT_TRUE(control_.SetFlag("laminator_cover_open", coverOpen));
    }
    bool StartLam(const QStringList& arguments = {}) {
        frame_ = std::make_unique<wizard::MainWizardFrameUI>(nullptr, QStringList{"WizLamClean"} + arguments, appPath_,
                                                             &settings_);
        frame_->SetPageCounts(4, 3);
        if (!frame_->Initialize()) {
            return false;
        }
        frame_->show();
        return true;
    }
};

TEST(WzLamCleanTables, LaminatorReadiness) {
    struct Case {
        uint8_t s17, s21, s22;
        bool present, ready;
    };
    const Case cases[] = {
        {0x08, 0x00, 0x80, true, true},  {0x00, 0x00, 0x80, false, true}, // presence is its own test
        {0x08, 0x00, 0x00, true, false},                                  // film loaded
        {0x08, 0x00, 0xC0, true, false},                                  // cover open
        {0x08, 0x10, 0x80, true, false},                                  // S[21] bit 0x10
        {0xF7, 0xEF, 0xBF, false, true},                                  // the other bits do not count
    };
    for (const Case& c : cases) {
        uint8_t status[wizard::kRawStatusSize] = {};
        status[17] = c.s17;
        status[21] = c.s21;
        status[22] = c.s22;
        EXPECT_EQ(wizard::LaminatorPresent(status), c.present) << int(c.s17);
        EXPECT_EQ(wizard::LaminatorReadyForCleaning(status), c.ready) << int(c.s21) << " " << int(c.s22);
    }
}

TEST_F(WzLamClean, FullRunWithSelectionAndFromTheCommandLine) {
    ASSERT_TRUE(StartLam());
    EXPECT_EQ(frame_->PageCount(), 4);
    Choose("Duvo");
    Next();
    ASSERT_EQ(Index(), 1);
    EXPECT_EQ(frame_->Pages()[1].page->getTitleID(), "71");
    NextUntil(3);
    EXPECT_EQ(frame_->NextButton()->text(), "Finish");
    Next();
    EXPECT_TRUE(Closed());
    EXPECT_TRUE(dialogs_.shown.empty());
    std::vector<std::string> expected = {"Pem;2", "Pem;0", "Pem;2", "Scp;L", "Pem;0"};
    EXPECT_EQ(Commands(), expected);

    control_.ClearJournal();
    ASSERT_TRUE(StartLam({"prnname=Duvo"}));
    EXPECT_EQ(frame_->PageCount(), 3);
    EXPECT_EQ(frame_->Pages()[0].page->getTitleID(), "70");
    EXPECT_FALSE(frame_->PreviousButton()->isVisible());
    NextUntil(2);
    Next();
    EXPECT_TRUE(Closed());
    EXPECT_EQ(Commands(), expected);
}

TEST_F(WzLamClean, NoLaminatorEndsBeforeTheFilmCheck) {
    SetLaminator(false, false); // film loaded too: no warning all the same
    ASSERT_TRUE(StartLam({"prnname=Duvo"}));
    Next();
    EXPECT_EQ(Events("ERROR"), std::vector<int>{6});
    EXPECT_TRUE(Events("WARNING").empty());
    EXPECT_TRUE(dialogs_.shown[0].page.contains("/Common/"));
    EXPECT_TRUE(Closed());
}

TEST_F(WzLamClean, FilmWarningRetriedOnTheSameLink) {
    SetLaminator(true, true, true);
    ASSERT_TRUE(StartLam({"prnname=Duvo"}));
    dialogs_.answers = {Reject()};
    Next();
    EXPECT_EQ(Index(), 0);
    EXPECT_EQ(Events("WARNING"), std::vector<int>{7});
    control_.ClearJournal();
    SetLaminator(true, false);
    dialogs_.answers = {Accept([&] { control_.SetFlag("no_film", true); })};
    Next();
    EXPECT_EQ(Index(), 1);
    EXPECT_EQ(Count("Pem;2"), 1); // one link for the whole check
}

TEST_F(WzLamClean, ComplaintsAndErrorsOfTheCleaningRun) {
    ASSERT_TRUE(StartLam({"prnname=Duvo"}));
    NextUntil(1);
    // The wrong card, declined over the direct link: no "Scs", no error, the page stays.
    ASSERT_TRUE(control_.SetReply("Scp;L", "ERR LAMI DUVO"));
    control_.ClearJournal();
    Next();
    EXPECT_EQ(Index(), 1);
    EXPECT_FALSE(Closed());
    EXPECT_EQ(Events("WARNING"), std::vector<int>{9});
    EXPECT_EQ(Count("Scs"), 0);
    // No card, accepted once the card is in: a new attempt on a new link.
    dialogs_.shown.clear();
    control_.ClearJournal();
    ASSERT_TRUE(control_.SetReply("Scp;L", "ERR LAMI NO DUVO"));
    dialogs_.answers = {Accept([&] { control_.ClearReply("Scp;L"); })};
    Next();
    EXPECT_EQ(Index(), 2);
    EXPECT_EQ(Events("WARNING"), std::vector<int>{8});
    const std::vector<std::string> expected = {"Pem;2", "Scp;L", "Pem;0", "Pem;2", "Scp;L", "Pem;0"};
    EXPECT_EQ(Commands(), expected);
    // An empty reply or any other text: error 5.
    for (const char* reply : {"", "ERR LAMI JAM"}) {
        dialogs_.shown.clear();
        ASSERT_TRUE(StartLam({"prnname=Duvo"}));
        NextUntil(1);
        ASSERT_TRUE(control_.SetReply("Scp;L", reply));
        Next();
        EXPECT_EQ(Events("ERROR"), std::vector<int>{5}) << reply;
        EXPECT_TRUE(Closed());
        control_.ClearReply("Scp;L");
    }
    // The printer switched off: error 4.
    dialogs_.shown.clear();
    ASSERT_TRUE(StartLam({"prnname=Duvo"}));
    ASSERT_TRUE(control_.SetPower(false));
    Next();
    EXPECT_EQ(Events("ERROR"), std::vector<int>{4});
    ASSERT_TRUE(control_.SetPower(true));
}

QString TestOutputDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString dir =
        QString::fromStdString(kyvtest::BinDir()) + "/../test-output/" + info->test_suite_name() + "." + info->name();
    QDir().mkpath(dir);
    return QDir(dir).absolutePath();
}

TEST_F(WzLamClean, ScreenshotsOfEveryPageBothDirections) {
    for (const QString language : {"en", "ar"}) {
        QSettings store(wizard::MainWizardFrameUI::UserSettingsFile("Kyvern"), QSettings::IniFormat);
        store.setValue("User/LanguageID", language);
        store.sync();
        ASSERT_TRUE(StartLam());
        Choose("Duvo");
        for (int index = 0; index < 4; ++index) {
            ASSERT_EQ(Index(), index);
            if (index > 0) {
                auto* view = frame_->PageStack()->currentWidget()->findChild<QWebView*>();
                ASSERT_NE(view, nullptr);
                ASSERT_TRUE(QTest::qWaitFor([&] { return !view->page()->mainFrame()->toPlainText().isEmpty(); }, 5000));
                // The page of the printer's driver type, in the wizard's language.
                EXPECT_TRUE(view->url().toLocalFile().contains(QString("/html/3/%1/").arg(language)))
                    << view->url().toLocalFile().toStdString();
            }
            ExpectPageInLanguage(frame_.get(), language, index);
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
