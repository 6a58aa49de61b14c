// The cleaning wizard in the test process against the emulator's printer over the direct layer: the
// readiness and firmware tables, the shell's page lists and printer choice, the forced entries, the cleaning
// run with its retries and errors, and screenshots of every page in both directions.
#include "PageShots.h"
#include "WizardDriver.h"

#include "CleanPages.h"
#include "Page0K.h"
#include "WizardContext.h"

#include <platform/MachineRoot.h>

#include <QSettings>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QWebFrame>

#include <fstream>
#include <set>

namespace {

class WzClean : public WizardDriver {
protected:
    void SetUp() override {
        WizardDriver::SetUp();
        settings_.clear();
        ASSERT_TRUE(wizard::LoadDataFile(appPath_ + "wizclean.dat", settings_));
    }
    bool StartClean(const QStringList& arguments = {}) {
        frame_ = std::make_unique<wizard::MainWizardFrameUI>(nullptr, QStringList{"WizClean"} + arguments, appPath_,
                                                             &settings_);
        frame_->SetPageCounts(5, 4);
        if (!frame_->Initialize()) {
            return false;
        }
        frame_->show();
        return true;
    }
    QString Document() const {
        auto* view = frame_->PageStack()->currentWidget()->findChild<QWebView*>();
        return view ? QFileInfo(view->url().toLocalFile()).fileName() : QString();
    }
};

TEST(WzCleanTables, ReadinessOfTheRawStatus) {
    struct Case {
        uint8_t s4, s9, s17, s19;
        bool ready;
    };
    const Case cases[] = {
        {0x00, 0x01, 0x00, 0x00, true},                                   // ribbon out, cover closed, no card
        {0x00, 0x00, 0x00, 0x00, false},                                  // ribbon in
        {0x00, 0x03, 0x00, 0x00, false},                                  // cover open
        {0x20, 0x01, 0x00, 0x00, false},                                  // card bit 0x20 counts without the S[17] bit
        {0x01, 0x01, 0x00, 0x00, false}, {0x20, 0x01, 0x20, 0x80, true},  // with the S[17] bit only 0x1F counts ...
        {0x10, 0x01, 0x20, 0x80, false}, {0x00, 0x01, 0x20, 0x00, false}, // ... and S[19] bit 0x80 must be set
        {0xC0, 0x01, 0x00, 0x00, true},                                   // bits above the card bits do not count
    };
    for (const Case& c : cases) {
        uint8_t status[wizard::kRawStatusSize] = {};
        status[4] = c.s4;
        status[9] = c.s9;
        status[17] = c.s17;
        status[19] = c.s19;
        EXPECT_EQ(wizard::ReadyForCleaning(status), c.ready)
            << int(c.s4) << " " << int(c.s9) << " " << int(c.s17) << " " << int(c.s19);
    }
}

TEST(WzCleanTables, CleaningCommandByFirmware) {
    const std::pair<std::string, std::string> cases[] = {
        {"V1214A", "Scp"},
        {"V1215A", "Scp;Adhesive card"},
        {"F 1300", "Scp;Adhesive card"},
        {"ABC", "Scp"},
        {"1214", "Scp"},
        {"V1.215", "Scp"}, // "1.215" reads as 1
        {"V-1300", "Scp"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wizard::CleaningCommandFor(c.first), c.second) << c.first;
    }
}

TEST_F(WzClean, FullRunWithSelectionDirect) {
    ASSERT_TRUE(StartClean());
    EXPECT_EQ(frame_->PageCount(), 5);
    EXPECT_EQ(frame_->GetStepTree()->topLevelItemCount(), 5);
    EXPECT_FALSE(frame_->NextButton()->isEnabled());
    Choose("Duvo");
    EXPECT_EQ(frame_->Context().driverType, 3);
    EXPECT_EQ(frame_->Context().forceEntry, 1);
    EXPECT_EQ(frame_->Context().forceEntryCmd, "Pfen;1#Pfex;1");
    Choose("Solo");
    EXPECT_EQ(frame_->Context().driverType, 4);
    EXPECT_EQ(frame_->Context().forceEntry, 0);
    EXPECT_EQ(frame_->Context().forceEntryCmd, "");
    Choose("Duvo");
    Next();
    ASSERT_EQ(Index(), 1);
    EXPECT_EQ(frame_->Pages()[1].page->getTitleID(), "71");
    EXPECT_EQ(Document(), "doc10.html");
    EXPECT_TRUE(frame_->PreviousButton()->isVisible());
    EXPECT_FALSE(frame_->HelpButton()->isVisible());
    NextUntil(4);
    EXPECT_EQ(frame_->Context().commLayerType, 0);
    EXPECT_EQ(frame_->NextButton()->text(), "Finish");
    EXPECT_FALSE(frame_->AbortButton()->isVisible());
    Next();
    EXPECT_TRUE(Closed());
    EXPECT_TRUE(dialogs_.shown.empty());
    const std::vector<std::string> expected = {
        "Pem;2", "Pfen;1", "Pfex;1", "Pem;0", "Pem;2", "Rfv", "Scp;Adhesive card", "Pem;0"};
    EXPECT_EQ(Commands(), expected);
}

TEST_F(WzClean, FromTheCommandLineOlderFirmwareAndNoForcedEntry) {
    ASSERT_TRUE(control_.SetReply("Rfv", "V1214A"));
    ASSERT_TRUE(StartClean({"prnname=Solo"}));
    EXPECT_EQ(frame_->PageCount(), 4);
    EXPECT_EQ(frame_->Pages()[0].page->getTitleID(), "70");
    EXPECT_EQ(Document(), "doc1.html");
    EXPECT_FALSE(frame_->PreviousButton()->isVisible());
    EXPECT_EQ(frame_->Context().printerName, "Solo");
    EXPECT_EQ(frame_->Context().driverType, 4);
    NextUntil(3);
    Next();
    EXPECT_TRUE(Closed());
    const std::vector<std::string> expected = {"Pem;2", "Pem;0", "Pem;2", "Rfv", "Scp", "Pem;0"};
    EXPECT_EQ(Commands(), expected);
}

TEST_F(WzClean, StartRules) {
    // NoSelectPrn empties the printer named on the command line: no start.
    settings_.insert("NoSelectPrn", "1");
    EXPECT_FALSE(StartClean({"prnname=Duvo"}));
    settings_.insert("NoSelectPrn", "0");
    // 121 characters do not name a printer: the selection page is shown.
    ASSERT_TRUE(StartClean({"prnname=" + QString(121, 'x')}));
    EXPECT_EQ(frame_->PageCount(), 5);
    // Two entries of one driver type: the later one's forced entries hold for both names.
    settings_.insert("Driver_Type_2", "3");
    ASSERT_TRUE(StartClean());
    Choose("Duvo");
    EXPECT_EQ(frame_->Context().forceEntry, 0);
    EXPECT_EQ(frame_->Context().forceEntryCmd, "");
    settings_.insert("NbDriver", "0");
    ASSERT_TRUE(StartClean());
    auto* combo = static_cast<wizard::Page0K*>(frame_->Pages()[0].page)->View()->PrinterComboBox();
    EXPECT_EQ(combo->count(), 1);
}

TEST_F(WzClean, ForcedEntries) {
    struct Case {
        QString commands;
        std::vector<std::string> sent; // between the layer's "Pem;2" and "Pem;0"
        int error;                     // 0: the check passed
        int variant;
    };
    const Case cases[] = {
        {"Pfen;1#Pbad;1#Pfex;1", {"Pfen;1", "Pbad;1"}, 6, 3},
        {"", {""}, 6, 3},                                 // one empty command, answered "ERROR CDE"
        {"Pfen;1#" + QString(46, 'P'), {"Pfen;1"}, 5, 0}, // too long for the buffer: refused unsent
        {"Pfen;1#" + QString(45, 'P'), {"Pfen;1", std::string(45, 'P')}, 6, 3},
    };
    for (const Case& c : cases) {
        control_.ClearJournal();
        dialogs_.shown.clear();
        settings_.insert("Driver_ForceEntryCmd_1", c.commands);
        ASSERT_TRUE(StartClean({"prnname=Duvo"}));
        Next();
        std::vector<std::string> expected = {"Pem;2"};
        expected.insert(expected.end(), c.sent.begin(), c.sent.end());
        expected.push_back("Pem;0");
        EXPECT_EQ(Commands(), expected) << c.commands.toStdString();
        ASSERT_EQ(Events("ERROR"), std::vector<int>{c.error}) << c.commands.toStdString();
        EXPECT_TRUE(Closed());
    }
}

TEST_F(WzClean, WarningsAnsweredBothWays) {
    ASSERT_TRUE(StartClean({"prnname=Duvo"}));
    // Not ready: declined, the page stays; accepted after the ribbon is out, the forced entries go again on
    // the same link.
    ASSERT_TRUE(control_.SetFlag("no_ribbon", false));
    dialogs_.answers = {Reject(), Accept([&] { control_.SetFlag("no_ribbon", true); })};
    Next();
    EXPECT_EQ(Index(), 0);
    EXPECT_EQ(Events("WARNING"), std::vector<int>{7});
    control_.ClearJournal();
    ASSERT_TRUE(control_.SetFlag("no_ribbon", false));
    Next();
    ASSERT_EQ(Index(), 1);
    std::vector<std::string> expected = {"Pem;2", "Pfen;1", "Pfex;1", "Pfen;1", "Pfex;1", "Pem;0"};
    EXPECT_EQ(Commands(), expected);
    // Feeder empty declined over the direct link: no "Scs", no error, the page stays.
    control_.ClearJournal();
    dialogs_.shown.clear();
    ASSERT_TRUE(control_.SetFlag("feeder_empty", true));
    Next();
    EXPECT_EQ(Index(), 1);
    EXPECT_FALSE(Closed());
    EXPECT_EQ(Events("WARNING"), std::vector<int>{8});
    EXPECT_TRUE(dialogs_.shown[0].page.contains("/3/")); // variant: the driver type
    EXPECT_EQ(Count("Scs"), 0);
    // The card fault accepted after the right card is in: a new attempt with "Rfv" again.
    control_.ClearJournal();
    dialogs_.shown.clear();
    ASSERT_TRUE(control_.SetFlag("feeder_empty", false));
    ASSERT_TRUE(control_.SetFlag("card_fault", true));
    dialogs_.answers = {Accept([&] { control_.SetFlag("card_fault", false); })};
    Next();
    EXPECT_EQ(Index(), 2);
    EXPECT_EQ(Events("WARNING"), std::vector<int>{9});
    EXPECT_TRUE(dialogs_.shown[0].page.contains("/Common/"));
    expected = {"Pem;2", "Rfv", "Scp;Adhesive card", "Pem;0", "Pem;2", "Rfv", "Scp;Adhesive card", "Pem;0"};
    EXPECT_EQ(Commands(), expected);
    // The information page has no work.
    control_.ClearJournal();
    Next();
    EXPECT_EQ(Index(), 3);
    EXPECT_TRUE(Commands().empty());
}

TEST_F(WzClean, ErrorsEndTheWizard) {
    struct Case {
        const char* command;
        const char* reply;
        int error;
        int variantFolder; // 0: Common
    };
    const Case cases[] = {
        {"Rfv", "", 6, 3},
        {"Scp;Adhesive card", "JAMMED", 6, 3},
        {"Scp;Adhesive card", "ERROR CDE", 6, 3},
    };
    for (const Case& c : cases) {
        dialogs_.shown.clear();
        ASSERT_TRUE(control_.SetReply("Rfv", "V1215A"));
        ASSERT_TRUE(control_.SetReply(c.command, c.reply));
        ASSERT_TRUE(StartClean({"prnname=Duvo"}));
        NextUntil(1);
        Next();
        ASSERT_EQ(Events("ERROR"), std::vector<int>{c.error}) << c.command << " " << c.reply;
        EXPECT_TRUE(dialogs_.shown[0].page.contains(QString("/%1/").arg(c.variantFolder)));
        EXPECT_TRUE(Closed());
        control_.ClearReply(c.command);
    }
    // The printer switched off: the link cannot be opened, error 5.
    dialogs_.shown.clear();
    ASSERT_TRUE(StartClean({"prnname=Duvo"}));
    ASSERT_TRUE(control_.SetPower(false));
    Next();
    EXPECT_EQ(Events("ERROR"), std::vector<int>{5});
    ASSERT_TRUE(control_.SetPower(true));
}

QString TestOutputDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString dir =
        QString::fromStdString(kyvtest::BinDir()) + "/../test-output/" + info->test_suite_name() + "." + info->name();
    QDir().mkpath(dir);
    return QDir(dir).absolutePath();
}

// The language is where the centre window keeps the one the user chose: the settings file of application
// "KAS" under the organisation "Kyvern" in the user's folder, as the centre writes it. A file of another
// format beside it ("KAS.ini") is not the suite's and is not read.
TEST_F(WzClean, TheLanguageIsTheOneTheCentreWindowStored) {
    const std::string folder = platform::UserHomeFolder() + "/Kyvern";
    QDir().mkpath(QString::fromStdString(folder));
    std::ofstream(folder + "/KAS.ini") << "[User]\nLanguageID=ar\n";
    for (const char* language : {"fr", "ar", "en"}) {
        std::ofstream(folder + "/KAS.conf") << "[User]\nLanguageID=" << language << "\n";
        ASSERT_TRUE(StartClean());
        EXPECT_EQ(frame_->Language(), language);
        EXPECT_EQ(QApplication::layoutDirection(), std::string(language) == "ar" ? Qt::RightToLeft : Qt::LeftToRight);
        frame_.reset();
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }
}

TEST_F(WzClean, ScreenshotsOfEveryPageBothDirections) {
    for (const QString language : {"en", "ar"}) {
        QSettings store(wizard::MainWizardFrameUI::UserSettingsFile("Kyvern"), QSettings::IniFormat);
        store.setValue("User/LanguageID", language);
        store.sync();
        ASSERT_TRUE(StartClean());
        EXPECT_EQ(QApplication::layoutDirection(), language == "ar" ? Qt::RightToLeft : Qt::LeftToRight);
        Choose("Duvo");
        for (int index = 0; index < 5; ++index) {
            ASSERT_EQ(Index(), index);
            if (index > 0) {
                auto* view = frame_->PageStack()->currentWidget()->findChild<QWebView*>();
                ASSERT_NE(view, nullptr);
                ASSERT_TRUE(QTest::qWaitFor([&] { return !view->page()->mainFrame()->toPlainText().isEmpty(); }, 5000));
                // The page of the printer's driver type, in the wizard's language.
                EXPECT_TRUE(view->url().toLocalFile().contains(QString("/html/3/%1/").arg(language)))
                    << view->url().toLocalFile().toStdString();
            }
            EXPECT_FALSE(frame_->SubtitleLabel()->text().isEmpty());
            ExpectPageInLanguage(frame_.get(), language, index);
            const QImage shot = frame_->grab().toImage();
            EXPECT_EQ(shot.size(), QSize(640, 480));
            EXPECT_TRUE(shot.save(TestOutputDir() + QString("/page%1-%2.png").arg(index).arg(language)));
            if (index < 4) {
                Next();
            }
        }
        frame_.reset();
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }
}

} // namespace
