/*
 * Runs the advanced-cleaning wizard inside the test process and checks its pages, its event
 * dialogs and the commands that reach the emulated printer. Apart from the firmware-number test,
 * each test uses the WizardDriver fixture: Start builds the frame, Next and Previous click its
 * buttons, and Commands and Count read the emulator's journal afterwards. Dialog answers, printer
 * flags and replies have to be set before the click that needs them, because Next returns only
 * once the page's action is over. Emulator and settings live for one whole test, so tests that
 * loop undo their changes between passes.
 */
#include "WizardDriver.h"

#include "CleaningPages.h"
#include "WizardContext.h"
#include "WizardWaitDialog.h"
#include "qtkit/WaitDialog.h"

#include <QSettings>
#include <QTimer>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QWebElement>

#include <platform/MachineRoot.h>

#include <set>

namespace {

// Gives each test its own folder, named suite.test, so screenshots of different tests cannot
// overwrite each other. The folder is created here because QImage::save does not create missing
// folders. Call it only from a running test: outside one, current_test_info() is null.
QString TestOutputDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString dir =
        QString::fromStdString(kyvtest::BinDir()) + "/../test-output/" + info->test_suite_name() + "." + info->name();
    QDir().mkpath(dir);
    return QDir(dir).absolutePath();
}

// Samples every third pixel in both directions, which for a 640x480 shot means 214 x 160 = 34240
// pixels. The result is therefore a lower bound on the colours present; a blank window gives 1 and
// a null image 0.
size_t Colours(const QImage& image) {
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3) {
            colours.insert(image.pixel(x, y));
        }
    }
    return colours.size();
}

using WzDeepClean = WizardDriver;

// Without prnname the selection page sits at index 0, so here a page's index equals its number,
// and the six cleaning pages make seven in all.
TEST_F(WzDeepClean, FullRunWithSelectionDirect) {
    ASSERT_TRUE(Start());
    EXPECT_EQ(frame_->PageCount(), 7);
    EXPECT_EQ(frame_->GetStepTree()->topLevelItemCount(), 7);
    EXPECT_FALSE(frame_->NextButton()->isEnabled()); // no printer chosen yet
    auto* combo = static_cast<wizard::Page0K*>(frame_->Pages()[0].page)->View()->PrinterComboBox();
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(0), "<Select a printer>");
    EXPECT_EQ(combo->itemText(1), "Duvo");
    EXPECT_EQ(combo->itemText(2), "Solo");
    Choose("Duvo");
    EXPECT_TRUE(frame_->NextButton()->isEnabled());
    // An empty name makes Choose pick entry 0, the placeholder, which has to disable Next again.
    Choose("");
    EXPECT_FALSE(frame_->NextButton()->isEnabled());
    Choose("Duvo");
    EXPECT_EQ(frame_->Context().driverType, 3);
    EXPECT_EQ(frame_->Context().cleaningType, 2);
    EXPECT_EQ(frame_->Context().forceEntry, 1);
    EXPECT_EQ(frame_->Context().forceEntryCmd, "Pfen;1#Pfex;1");
    // Index 6 is the last page. NextUntil stops on arrival, so Finish is not clicked until the
    // separate Next below.
    NextUntil(6);
    EXPECT_EQ(frame_->Context().commLayerType, 0); // no centre service: direct
    EXPECT_EQ(frame_->NextButton()->text(), "Finish");
    EXPECT_FALSE(frame_->AbortButton()->isVisible());
    EXPECT_TRUE(frame_->PreviousButton()->isVisible());
    Next();
    EXPECT_TRUE(Closed());
    EXPECT_TRUE(dialogs_.shown.empty());

    // The exact order matters, not just the set of commands. The firmware is asked for once,
    // before the first card, while the force entry text "Pfen;1#Pfex;1" is split at the # and sent
    // as two commands ahead of each of the two Scp commands.
    const std::vector<std::string> expected = {
        "Pem;2", "Pem;0", "Pem;2", "Rfv",   "Pfen;1", "Pfex;1", "Scp;T card",
        "Pem;0", "Pem;2", "Pem;0", "Pem;2", "Pfen;1", "Pfex;1", "Scp;Adhesive card",
        "Pem;0"};
    EXPECT_EQ(Commands(), expected);
    EXPECT_EQ(Count("Scs"), 0);
}

// Each pass writes the language to the user's settings file first and then builds a new frame,
// which must come up in that language. Layout direction decides the side of the 25-pixel button
// margin and the background picture.
TEST_F(WzDeepClean, ScreenshotsOfEveryPageBothDirections) {
    for (const QString language : {"en", "ar"}) {
        QSettings store(wizard::MainWizardFrameUI::UserSettingsFile("Kyvern"), QSettings::IniFormat);
        store.setValue("User/LanguageID", language);
        store.sync();
        ASSERT_TRUE(Start());
        EXPECT_EQ(frame_->Language(), language);
        EXPECT_EQ(QApplication::layoutDirection(), language == "ar" ? Qt::RightToLeft : Qt::LeftToRight);
        int left = 0, top = 0, right = 0, bottom = 0;
        frame_->ButtonBar()->getContentsMargins(&left, &top, &right, &bottom);
        EXPECT_EQ(language == "ar" ? right : left, 25);
        EXPECT_TRUE(frame_->styleSheet().contains(language == "ar" ? "frame_bg_rtl.png" : "frame_bg.png"));
        Choose("Duvo");
        for (int index = 0; index < 7; ++index) {
            ASSERT_EQ(Index(), index);
            // The selection page at index 0 is left out of the HTML checks; the later pages each
            // show a web view.
            if (index > 0) {
                auto* view = frame_->PageStack()->currentWidget()->findChild<QWebView*>();
                ASSERT_NE(view, nullptr);
                // The web view loads asynchronously, so the text is awaited for up to 5 seconds
                // before the address is checked and the screenshot taken.
                ASSERT_TRUE(QTest::qWaitFor([&] { return !view->page()->mainFrame()->toPlainText().isEmpty(); }, 5000));
                // The page of the printer's driver type, in the wizard's language.
                EXPECT_TRUE(view->url().toLocalFile().contains(QString("/html/3/%1/").arg(language)))
                    << view->url().toLocalFile().toStdString();
            }
            EXPECT_TRUE(frame_->NextButton()->isVisible());
            ExpectWindowTexts(language);
            const QImage shot = frame_->grab().toImage();
            shot.save(TestOutputDir() + QString("/page%1-%2.png").arg(index).arg(language));
            EXPECT_EQ(shot.size(), QSize(640, 480));
            EXPECT_GT(Colours(shot), 20u);
            // On index 6 the button is Finish, and a click there would close the window the loop
            // is looking at.
            if (index < 6) {
                Next();
            }
        }
        frame_.reset();
        // The layout direction belongs to the whole application, not the frame, so it would
        // outlive the Arabic pass and mirror the windows of later tests.
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }
}

// Naming a registered printer leaves out the selection page, so every index drops by one: page 1
// is at index 0 and page 6 at index 5.
TEST_F(WzDeepClean, WithoutSelectionFromTheCommandLine) {
    ASSERT_TRUE(Start({"prnname=Duvo"}));
    EXPECT_EQ(frame_->PageCount(), 6);
    EXPECT_EQ(frame_->GetStepTree()->topLevelItemCount(), 6);
    EXPECT_EQ(frame_->Pages()[0].page->getTitleID(), "70");
    // The list and the banner name the first step shown, not the printer selection that is left out.
    EXPECT_EQ(frame_->GetStepTree()->topLevelItem(0)->text(0), "1. Prepare the printer");
    EXPECT_EQ(frame_->SubtitleLabel()->text(), "Prepare the printer");
    EXPECT_FALSE(frame_->PreviousButton()->isVisible());
    auto* view = frame_->PageStack()->currentWidget()->findChild<QWebView*>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->page()->mainFrame()->toPlainText().isEmpty(); }, 5000));
    EXPECT_TRUE(view->url().toLocalFile().endsWith("/doc1.html"));
    EXPECT_EQ(frame_->Context().driverType, 3);
    EXPECT_EQ(frame_->Context().commLayerType, 0);
    NextUntil(5);
    Next();
    EXPECT_TRUE(Closed());
    EXPECT_EQ(Count("Scp;T card"), 1);
    EXPECT_EQ(Count("Scp;Adhesive card"), 1);
}

// Solo has cleaning type 1, so Next goes from page 3 straight to page 6 and Previous goes straight
// back. Both ways of starting are tried because the jump must hold whether or not the selection
// page shifts the indexes.
TEST_F(WzDeepClean, CleaningTypeOneSkipsTheAdhesivePages) {
    for (const bool withSelection : {true, false}) {
        control_.ClearJournal();
        if (withSelection) {
            ASSERT_TRUE(Start());
            Choose("Solo");
            EXPECT_TRUE(frame_->GetStepTree()->topLevelItem(4)->isDisabled());
            EXPECT_TRUE(frame_->GetStepTree()->topLevelItem(5)->isDisabled());
            // Going to Duvo and back to Solo shows that the disabled steps follow the current
            // choice rather than staying as first set.
            Choose("Duvo");
            EXPECT_FALSE(frame_->GetStepTree()->topLevelItem(4)->isDisabled());
            Choose("Solo");
            Next();
        } else {
            ASSERT_TRUE(Start({"prnname=Solo"}));
        }
        // Converts page numbers to indexes. Page 3 is at 2 + shift and page 6 at 5 + shift, so the
        // jump is 3 to 6 with the selection page and 2 to 5 without it.
        const int shift = withSelection ? 1 : 0;
        EXPECT_EQ(frame_->Context().cleaningType, 1);
        NextUntil(2 + shift);
        Next();
        EXPECT_EQ(Index(), 5 + shift) << withSelection; // page 6
        Previous();
        EXPECT_EQ(Index(), 2 + shift); // back to page 3
        Next();
        EXPECT_EQ(Index(), 5 + shift);
        Next();
        EXPECT_TRUE(Closed());
        EXPECT_EQ(Count("Scp;Adhesive card"), 0);
        EXPECT_EQ(Count("Pfen;1"), 0); // no force entry for this driver
        frame_.reset();
    }
}

// Each condition is met twice: once put right while the dialog is open, which lets the wizard move
// on, and once given up, which leaves it on the same page with Next enabled for another try.
TEST_F(WzDeepClean, WarningsAnsweredBothWays) {
    struct Case {
        const char* name;
        int page;         // page number reached before Next
        const char* flag; // printer condition that raises the warning
        // The flag value that raises the warning. It is false for no_ribbon, where the trouble is
        // a ribbon still being in.
        bool on;
        int warning;
    };
    const Case cases[] = {
        {"ribbon in", 1, "no_ribbon", false, 9},         {"cover open", 1, "cover_open", true, 9},
        {"feeder empty 2", 2, "feeder_empty", true, 10}, {"card inside", 3, "card_inside", true, 11},
        {"feeder empty 4", 4, "feeder_empty", true, 12}, {"card fault 4", 4, "card_fault", true, 13},
        {"card fault 2", 2, "card_fault", true, 14},
    };
    for (const Case& c : cases) {
        for (const bool retry : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (retry ? " retry" : " give up"));
            ASSERT_TRUE(Start({"prnname=Duvo"}));
            NextUntil(c.page - 1);
            dialogs_.shown.clear();
            // Raised only after the page is reached, since the same condition could stop an
            // earlier page. With "feeder empty 4", for instance, page 2 would already warn about
            // the empty feeder.
            ASSERT_TRUE(control_.SetFlag(c.flag, c.on));
            if (retry) {
                // The user puts things right, then continues: the page's check or run passes.
                dialogs_.answers.push_back(Accept([&] { control_.SetFlag(c.flag, !c.on); }));
            } else {
                dialogs_.answers.push_back(Reject());
            }
            Next();
            EXPECT_EQ(Events("WARNING"), std::vector<int>{c.warning});
            // These runs have no selection page, so page c.page is at index c.page - 1, and index
            // c.page is the page after it.
            EXPECT_EQ(Index(), retry ? c.page : c.page - 1);
            EXPECT_FALSE(Closed());
            if (!retry) {
                EXPECT_TRUE(frame_->NextButton()->isEnabled());
            }
            frame_.reset();
            // After giving up, the condition is still set on the printer and would disturb the
            // next run, so it is reversed here.
            ASSERT_TRUE(control_.SetFlag(c.flag, !c.on));
            ASSERT_TRUE(control_.SetFlag("card_fault", false));
        }
    }
    EXPECT_EQ(Count("Scs"), 0); // a direct layer never acknowledges
}

// Unlike a warning, an error closes the wizard. The firmware cases mark the limit: 1214 is refused
// with error 7 while the V1215A used elsewhere passes, and an empty reply counts as number 0 and
// is refused too.
TEST_F(WzDeepClean, ErrorsEndTheWizard) {
    struct Case {
        const char* name;
        int page;
        std::function<void(kyvemu::EmulatorControl&)> fault;
        int error;
        const char* notSent;
    };
    const Case cases[] = {
        {"firmware 1214", 2, [](kyvemu::EmulatorControl& c) { c.SetReply("Rfv", "V1214Z"); }, 7, "Scp;T card"},
        {"firmware empty", 2, [](kyvemu::EmulatorControl& c) { c.SetReply("Rfv", ""); }, 7, "Scp;T card"},
        {"force entry refused", 2, [](kyvemu::EmulatorControl& c) { c.SetReply("Pfen;1", "ERROR CDE"); }, 8, "Pfex;1"},
        {"cleaning refused", 2, [](kyvemu::EmulatorControl& c) { c.SetReply("Scp", "ERROR CDE"); }, 7, ""},
        {"adhesive refused", 4, [](kyvemu::EmulatorControl& c) { c.SetReply("Scp", "ERROR CDE"); }, 8, ""},
        {"printer refuses Pem", 1, [](kyvemu::EmulatorControl& c) { c.SetReply("Pem;2", "ERROR CDE"); }, 6, ""},
        {"printer off", 3, [](kyvemu::EmulatorControl& c) { c.SetPower(false); }, 6, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case may have left the printer off or answering with errors, so each pass
        // first restores power and replies; otherwise NextUntil would get stuck on the way.
        ASSERT_TRUE(control_.SetPower(true));
        ASSERT_TRUE(control_.SetReply("Rfv", "V1215A"));
        ASSERT_TRUE(control_.SetReply("Pfen;1", "OK"));
        for (const char* reply : {"Scp", "Pem;2"}) {
            control_.ClearReply(reply);
        }
        ASSERT_TRUE(Start({"prnname=Duvo"}));
        NextUntil(c.page - 1);
        control_.ClearJournal();
        dialogs_.shown.clear();
        // The fault comes after the journal is cleared and the page reached. "Adhesive refused"
        // depends on this: the same Scp reply set earlier would already have failed the first card
        // on page 2.
        c.fault(control_);
        Next();
        EXPECT_EQ(Events("ERROR"), std::vector<int>{c.error});
        EXPECT_TRUE(Closed());
        // An empty notSent means the case has no command to check for.
        if (*c.notSent) {
            EXPECT_EQ(Count(c.notSent), 0);
        }
        frame_.reset();
    }
}

// Letters are dropped before the number is read, so digits on either side of them join: "A1B2C3"
// gives 123. Reading stops at the point in " 1300.2", a minus sign is kept, and text without
// digits gives 0.
TEST(WzDeepCleanFirmware, NumberAfterTheLettersAreRemoved) {
    const struct {
        const char* reply;
        int number;
    } cases[] = {{"V1215A", 1215}, {"F1214B", 1214},  {"A1B2C3", 123}, {"", 0},
                 {"VX", 0},        {" 1300.2", 1300}, {"V-12", -12}};
    for (const auto& c : cases) {
        EXPECT_EQ(wizard::FirmwareNumber(c.reply), c.number) << c.reply;
    }
}

// The two parts around the # are handled one after the other: "Pfen;1" is still sent, then the
// 46-character part is refused with error 8, before any cleaning command.
TEST_F(WzDeepClean, OverlongForceEntryIsRefusedUnsent) {
    settings_.insert("Driver_ForceEntryCmd_1", "Pfen;1#" + QString(46, 'X'));
    ASSERT_TRUE(Start({"prnname=Duvo"}));
    NextUntil(1);
    control_.ClearJournal();
    Next();
    EXPECT_EQ(Events("ERROR"), std::vector<int>{8});
    EXPECT_EQ(Count("Pfen;1"), 1);
    EXPECT_EQ(Count("Scp;T card"), 0);
    // Looks for a fragment rather than the full text, so a shortened form of the long part would
    // be caught as well.
    for (const auto& text : Commands()) {
        EXPECT_EQ(text.find("XXXX"), std::string::npos);
    }
}

TEST_F(WzDeepClean, AbortAsksAndNavigationWaitsForTheAction) {
    ASSERT_TRUE(Start({"prnname=Duvo"}));
    dialogs_.questionAnswers = {false};
    QTest::mouseClick(frame_->AbortButton(), Qt::LeftButton);
    EXPECT_EQ(dialogs_.questions, 1);
    EXPECT_FALSE(Closed());
    NextUntil(1);
    // Clicks while the cleaning runs (before the wait dialog appears) do nothing.
    ASSERT_TRUE(control_.Delay(0));
    // The outer Next blocks until the cleaning ends, so the extra clicks have to come from a timer
    // that fires while it waits. Had they counted, the index, the number of cleaning commands or
    // the number of questions would differ below.
    QTimer::singleShot(50, [&] {
        Next();
        Previous();
        QTest::mouseClick(frame_->AbortButton(), Qt::LeftButton);
    });
    Next();
    EXPECT_EQ(Index(), 2);
    EXPECT_EQ(Count("Scp;T card"), 1);
    EXPECT_EQ(dialogs_.questions, 1);
    dialogs_.questionAnswers = {true};
    QTest::mouseClick(frame_->AbortButton(), Qt::LeftButton);
    EXPECT_TRUE(Closed());
}

TEST_F(WzDeepClean, EscapeAndCloseAreHeldWhileAPageWorks) {
    ASSERT_TRUE(Start({"prnname=Duvo"}));
    NextUntil(1);
    ASSERT_TRUE(control_.Delay(400)); // the cleaning run lasts well beyond the wait box's delay
    auto* wait = static_cast<WaitDialogHelperManager*>(frame_->WaitManager());
    bool tried = false;
    bool frameKept = false;
    bool waitKept = false;
    QTimer poll;
    // Polls until the wait box is visible, then tries once to close both windows. The outcome is
    // stored at that moment, since the box is gone by the time Next returns.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (tried || !wait->Dialog()->isVisible()) {
            return;
        }
        // Set before the key presses, so that a timer tick arriving during them cannot start a
        // second attempt.
        tried = true;
        QTest::keyClick(wait->Dialog(), Qt::Key_Escape);
        QTest::keyClick(frame_.get(), Qt::Key_Escape);
        frame_->close();
        frameKept = frame_->isVisible();
        waitKept = wait->Dialog()->isVisible();
    });
    poll.start(20);
    Next();
    poll.stop();
    ASSERT_TRUE(tried);
    EXPECT_TRUE(frameKept);
    EXPECT_TRUE(waitKept);
    EXPECT_EQ(Index(), 2);
    EXPECT_EQ(Count("Scp;T card"), 1);
    // Idle again: Escape ends the wizard as before, as the user's choice.
    ASSERT_TRUE(control_.Delay(0));
    QTest::keyClick(frame_.get(), Qt::Key_Escape);
    EXPECT_TRUE(Closed());
    EXPECT_EQ(frame_->ExitCode(), wizard::MainWizardFrameUI::kExitDone);
}

TEST_F(WzDeepClean, LinksAndHelpGoToTheShell) {
    QStringList commands;
    wizard::SetShellRunner([&](const QString& command, const QString&, bool, bool) {
        commands << command;
        return true;
    });
    ASSERT_TRUE(Start({"prnname=Duvo"}));
    NextUntil(1);
    auto* view = frame_->PageStack()->currentWidget()->findChild<QWebView*>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->page()->mainFrame()->toPlainText().isEmpty(); }, 5000));
    // The link's position is known only once the page is loaded and laid out, hence the wait
    // before it.
    const QPoint link = view->page()->mainFrame()->findFirstElement("#more").geometry().center();
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, link);
    EXPECT_EQ(Index(), 1);
    ASSERT_TRUE(frame_->HelpButton()->isVisible());
    QTest::mouseClick(frame_->HelpButton(), Qt::LeftButton);
    // The runner holds a reference to the local list, so it is removed before the checks, which
    // may leave the test early.
    wizard::SetShellRunner({});
    ASSERT_EQ(commands.size(), 2);
    EXPECT_EQ(commands[0], "start http://help.kyvern.example/cleaning?a=1&b=2");
    EXPECT_EQ(commands[1], "start http://help.kyvern.example/DuvoCard/cleaning.html");
}

TEST_F(WzDeepClean, StartRules) {
    // A name of the longest length taken is the printer's; a longer one is no printer's name.
    AddPrinter(std::string(120, 'p'), "Kyvern Duvo Card Printer");
    EXPECT_TRUE(Start({"prnname=" + QString(120, 'p')}));
    EXPECT_FALSE(frame_->Context().selectPrinter);
    frame_.reset();
    EXPECT_TRUE(Start({"prnname=" + QString(121, 'p')}));
    EXPECT_TRUE(frame_->Context().selectPrinter); // no match: the printer-selection page
    EXPECT_EQ(frame_->PageCount(), 7);
    frame_.reset();
    EXPECT_TRUE(Start({"prnname=\"Duvo\""}));
    EXPECT_EQ(frame_->Context().printerName, "\"Duvo\"");
    EXPECT_EQ(frame_->Context().driverType, 0);
    frame_.reset();
    // With this setting Start fails even for a registered printer. It stays in settings_ for the
    // rest of the test, so this case has to come last.
    settings_.insert("NoSelectPrn", "1");
    EXPECT_FALSE(Start({"prnname=Duvo"}));
}

} // namespace

namespace {

TEST_F(WzDeepClean, WaitDialogCoversLongActionsAndGivesWayToEventDialogs) {
    ASSERT_TRUE(Start({"prnname=Duvo"}));
    NextUntil(1);
    ASSERT_TRUE(control_.Delay(400)); // every answer of the printer takes 400 ms
    auto* wait = static_cast<WaitDialogHelperManager*>(frame_->WaitManager());
    bool visibleDuringRun = false;
    // At 700 ms the run is still going: it sends at least Rfv, Pfen;1, Pfex;1 and Scp;T card, and
    // at 400 ms an answer that takes about 1600 ms.
    QTimer::singleShot(700, [&] {
        visibleDuringRun = wait->Dialog()->isVisible();
        const QImage shot = wait->Dialog()->grab().toImage();
        shot.save(TestOutputDir() + "/wait-in-frame.png");
        EXPECT_EQ(shot.size(), QSize(250, 52));
        EXPECT_EQ(wait->Dialog()->Label()->text(), "Please wait while the printer works...");
        EXPECT_EQ(wait->Dialog()->windowTitle(), "Advanced Cleaning Wizard");
    });
    Next();
    EXPECT_TRUE(visibleDuringRun);
    EXPECT_EQ(Index(), 2);
    EXPECT_FALSE(wait->Dialog()->isVisible());

    // A warning while the wait box is up: the box steps aside for the dialog and comes back after it.
    ASSERT_TRUE(control_.SetFlag("card_inside", true));
    // Both flags start at the value that fails, so the test also fails if the callbacks are not
    // run.
    bool waitShownDuringDialog = true;
    bool waitBackAfterDialog = false;
    dialogs_.onShow = [&](QDialog&) { waitShownDuringDialog = wait->IsShown() || wait->Dialog()->isVisible(); };
    dialogs_.answers.push_back([&] {
        // The check is queued rather than made at once, because the box can return only after this
        // answer has closed the event dialog.
        QTimer::singleShot(0, [&] { waitBackAfterDialog = wait->IsShown(); });
        return static_cast<int>(QDialog::Rejected);
    });
    Next();
    EXPECT_EQ(Events("WARNING"), std::vector<int>{11});
    EXPECT_FALSE(waitShownDuringDialog);
    EXPECT_TRUE(waitBackAfterDialog);
    EXPECT_EQ(Index(), 2);
    EXPECT_FALSE(wait->IsShown());
}

} // namespace

namespace {

// Going back shows a page as it was left, while arriving by Next sets it up afresh. Page 2's
// hidden help button shows the difference: it is hidden, left by Previous, and visible again when
// Next returns to it.
TEST_F(WzDeepClean, PreviousKeepsFlagsAndNextInitialisesAgain) {
    ASSERT_TRUE(Start());
    Choose("Duvo");
    Next();
    ASSERT_EQ(Index(), 1);
    auto* page1 = frame_->Pages()[1].page;
    page1->setNextEnabled(false); // a flag the page changed while shown
    page1->setNextEnabled(true);
    Next();
    ASSERT_EQ(Index(), 2);
    auto* page2 = frame_->Pages()[2].page;
    page2->setHelpHidden(true);
    Previous();
    EXPECT_EQ(Index(), 1);
    EXPECT_TRUE(frame_->NextButton()->isEnabled());
    Previous();
    EXPECT_EQ(Index(), 0);
    EXPECT_TRUE(frame_->NextButton()->isEnabled()); // the printer-selection page kept its state
    Previous();                                     // on the first page: nothing
    EXPECT_EQ(Index(), 0);
    Next();
    Next();
    ASSERT_EQ(Index(), 2);
    EXPECT_FALSE(page2->isHelpHidden()); // reached by Next: initialised again
    EXPECT_TRUE(frame_->HelpButton()->isVisible());
}

} // namespace
