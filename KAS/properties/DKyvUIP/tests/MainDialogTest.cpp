// The main dialog offscreen with the recording behaviour plug-in and the stand-in contents and pages, for a
// printer of a private spooler.
#include "DescriptionText.h"
#include "HostTestSupport.h"
#include "IPrinterItemManager.h"
#include "../MainUIManager.h"
#include "MessageBoxes.h"
#include "PluginRecorder.h"
#include "PrinterSelectorUIManager.h"
#include "../../Host/TransversalServicesProvider.h"
#include "UiTestSupport.h"
#include "../../Host/WaitDialogFactory.h"
#include "qtkit/WaitDialog.h"
#include "serialization/BehaviorBodyMsg.h"
#include "serialization/BehaviorMessageText.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <unistd.h>

namespace {

using namespace descriptiontext;

// The tests drive a real MainUIManager and check the requests its behaviours post, the calls its
// pages and contents plug-ins record, its log marks and its widgets. The fixture holds the dialog
// description in fields_; Make writes it to MainUI.xml and builds the dialog, and Initialize then
// creates the UI and selects the printer. A test therefore changes fields_ before Make or
// MakeReady. Body is one recorded post taken apart: in these tests method 13 goes with a printer
// change, 14 with Apply and 15 with Default. Recordings pile up during a test, so later checks
// compare with an earlier count or look at the last entry.
struct Body {
    QString behavior;
    int method;
    QStringList values;
};

// Runs the spooler tool to its end and shows its output if it fails. ASSERT_EQ needs a void
// function, and a failure returns from this helper, not from its caller.
void Spool(const std::vector<std::string>& args) {
    std::string out;
    ASSERT_EQ(0, kyvtest::RunProgram(kyvtest::BinDir() + "/kyvspool", args, 20000, &out)) << out;
}

class MainDialogTest : public ::testing::Test {
protected:
    // Prepares the program folder, spooler, configuration and description, but builds no dialog,
    // so a test can still alter any of them. The context is initialised after the configuration
    // and resources are filled.
    void SetUp() override {
        // The description names these plug-ins as "DKyvUIPTest....dll", while the files linked
        // into the program folder are "libDKyvUIPTest....so".
        for (const char* library :
             {"libDKyvUIPTestBehavior.so", "libDKyvUIPTestContents.so", "libDKyvUIPTestPages.so"}) {
            const std::string target = kyvtest::TestsDir() + "/" + library;
            ASSERT_EQ(0, ::symlink(target.c_str(), (program_.Path() + "/" + library).c_str()));
        }
        program_.Write("Models/KyvernDuvo/Settings.xml", "<Settings/>");
        // The printer names both the driver and the port, so these two are added first.
        Spool({"driver", "add", "Kyvern Duvo Card Printer"});
        Spool({"port", "add", "USB001", "--monitor", "USB Monitor", "--address", "usb1"});
        Spool({"printer", "add", "Duvo 1", "--driver", "Kyvern Duvo Card Printer", "--port", "USB001"});
        // The closing slash is needed because paths are formed by plain joining, as in appDir +
        // "Models/KyvernDuvo".
        config_.appDir = QString::fromStdString(program_.Path()) + "/";
        // Driver_Type_1 must equal the driver name given to the spooler above; it ties "Duvo 1" to
        // this model. The path, file name, type ID "7" and ribbon file come back as values in the
        // printer change bodies.
        config_.config = {{"NbDriver", "1"},
                          {"Driver_Type_1", "Kyvern Duvo Card Printer"},
                          {"Driver_ModelPath_1", "Models/"},
                          {"Driver_ModelFileName_1", "KyvernDuvo"},
                          {"Driver_SettingsFileName_1", "Settings.xml"},
                          {"Driver_RibbonFileName_1", "Ribbons.xml"},
                          {"Driver_TypeID_1", "7"},
                          {"NbLang", "1"},
                          {"Lang1", "en"},
                          {"IDLang1", "501"}};
        const QString folder = QString::fromStdString(program_.Path());
        // The left-to-right and right-to-left backgrounds have clearly different colours, so a
        // screenshot tells which one was drawn.
        uitest::WriteShapeImage(folder + "/Images/main_ltr.png", 640, 120, QColor(30, 90, 170));
        uitest::WriteShapeImage(folder + "/Images/main_rtl.png", 640, 120, QColor(170, 60, 30));
        uitest::WriteShapeImage(folder + "/Images/icon.png", 16, 16, QColor(0, 150, 0));
        // Image 1 is given with backslashes and the others with slashes; the screenshot of the
        // first test shows that the backslash form is found too.
        resources_.images = {{"1", folder + "\\Images\\main_ltr.png"}, {"2", folder + "/Images/main_rtl.png"},
                             {"30", folder + "/Images/main_ltr.png"},  {"40", folder + "/Images/icon.png"},
                             {"60", folder + "/Images/main_ltr.png"},  {"70", folder + "/Images/icon.png"}};
        // Fills 101 to 109 with "Text 1" to "Text 9"; some become button captions below. "Text 2"
        // and "Text 7" stay and are seen later as the warning text and as the title without a
        // printer.
        for (int i = 1; i <= 9; ++i) {
            resources_.texts[QString::number(100 + i)] = QStringLiteral("Text %1").arg(i);
        }
        resources_.texts["103"] = "OK";
        resources_.texts["104"] = "Close";
        resources_.texts["105"] = "Apply";
        resources_.texts["106"] = "Default";
        resources_.texts["108"] = "Properties";
        // The context is given pointers to these three members, so they have to outlive it.
        context_ = std::make_unique<TransversalServicesProvider>(&logger_, &config_, &resources_);
        ASSERT_TRUE(context_->Initialize());

        // Starts from a complete description and replaces the entries these tests depend on.
        fields_ = CompleteFields();
        fields_["baseUIWidth"] = Str("baseUIWidth", "660");
        fields_["baseUIHeight"] = Str("baseUIHeight", "540");
        fields_["isDefaultBtnShown"] = Str("isDefaultBtnShown", "true");
        const std::string plugin = "DKyvUIPTestBehavior.dll";
        // The Name parameter is the part before the bar in each recorded post, and so lets a test
        // tell b1, b2, b3, n1 and n2 apart.
        fields_["baseUIBehaviorItem1"] = Behavior("baseUIBehaviorItem1", "recorder", plugin, {{"Name", "b1"}});
        // A notification behaviour needs its NotificationType; without one the dialog fails to
        // initialise, as the failure test shows.
        fields_["baseUINtfBehaviorItem1"] =
            Behavior("baseUINtfBehaviorItem1", "recorder", plugin, {{"Name", "n1"}, {"NotificationType", "1"}});
        fields_["baseUIBehaviorItem2"] = Behavior("baseUIBehaviorItem2", "recorder", plugin, {{"Name", "b2"}});
        fields_["baseUINtfBehaviorItem2"] =
            Behavior("baseUINtfBehaviorItem2", "recorder", plugin, {{"Name", "n2"}, {"NotificationType", "1"}});
        fields_["baseUIBehaviorItem3"] = Behavior("baseUIBehaviorItem3", "recorder", plugin, {{"Name", "b3"}});
        // The image IDs 40, 60 and 70 refer to entries of resources_.images above. Without the
        // language button image the dialog cannot be created.
        fields_["selectorsUIParamList"] = Pairs("selectorsUIParamList", {{"PrnSelBtnImageID", "40"},
                                                                         {"PrnSelTextID1", "41"},
                                                                         {"PrnSelTextID2", "42"},
                                                                         {"LngSelBgImageID", "60"},
                                                                         {"LngSelTextID1", "511"},
                                                                         {"LngSelTextID2", "512"},
                                                                         {"LngSelTextID3", "513"},
                                                                         {"LngSelTextID4", "514"},
                                                                         {"LngSelBtnImageID", "70"}});
        fields_["selectorsUIHostWidgetMaxWidth"] = Str("selectorsUIHostWidgetMaxWidth", "240");
        fields_["tableOfContentUIPluginFile"] = Str("tableOfContentUIPluginFile", "DKyvUIPTestContents.dll");
        fields_["pagesUIPluginFile"] = Str("pagesUIPluginFile", "DKyvUIPTestPages.dll");
    }
    // The layout direction belongs to the whole application, so it is put back here; otherwise the
    // right-to-left test would turn the dialogs of later tests around.
    void TearDown() override {
        dialog_.reset();
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }

    // Writes the current fields_ and builds a dialog without initialising it. The result belongs
    // to dialog_ and ends with the next reset. The new dialog is built before an old one is
    // released, so a test that builds a second one resets dialog_ first, which lets the old one
    // remove its helpers from the shared context.
    MainUIManager* Make(const QRect& screen = QRect(0, 0, 1280, 1024)) {
        program_.Write("MainUI.xml", Document(fields_));
        dialog_ = FactoryMainUIManager::Build(context_.get(), "MainUI.xml", &boxes_);
        dialog_->SetScreenGeometry(screen);
        return dialog_.get();
    }
    // Uses EXPECT_TRUE because a function that returns a value cannot use ASSERT. On failure it
    // prints the whole log, whose marks show the step that failed, and still returns the dialog.
    // An empty printer name starts without a printer.
    MainUIManager* MakeReady(const QString& printer = "Duvo 1") {
        Make();
        const bool ok = dialog_->Initialize(false, printer);
        EXPECT_TRUE(ok);
        if (!ok) {
            for (const std::string& line : logger_.Lines()) {
                std::cerr << line << "\n";
            }
        }
        return dialog_.get();
    }
    // The request bodies posted so far through the dialog's behaviours (not the subscriptions).
    std::vector<Body> Bodies() {
        std::vector<Body> bodies;
        for (const QString& post : behaviors_.Posts()) {
            // A post reads "name|body". The split is at the first bar, so bars inside the body do
            // no harm.
            const int bar = post.indexOf('|');
            std::unique_ptr<BehaviorBodyMsg> body = serialization::ReadBody(post.mid(bar + 1));
            // Methods 16 and 17 are the subscription traffic of the notification behaviours; a
            // post that cannot be read as a body is skipped as well.
            if (body != nullptr && body->GetMethodType() != 16 && body->GetMethodType() != 17) {
                // The values are copied because the body is deleted at the end of this pass.
                bodies.push_back({post.left(bar), body->GetMethodType(), *body->GetParametersList()});
            }
        }
        return bodies;
    }
    // The calls recorded by the pages plug-in, oldest first. A refresh is written as
    // "OnRefreshPage flag|type|number|values", for example "OnRefreshPage
    // false|Info01|1|Level,80".
    QStringList Pages() { return pages_.List("Calls"); }
    QStringList Contents() { return contents_.List("Calls"); }

    hosttest::ProgramFolder program_;
    uitest::TableConfig config_;
    uitest::TableResources resources_;
    hosttest::RecordingLogger logger_;
    std::unique_ptr<TransversalServicesProvider> context_;
    uitest::BehaviorRecorder behaviors_;
    uitest::PluginRecorder pages_{"libDKyvUIPTestPages.so"};
    uitest::PluginRecorder contents_{"libDKyvUIPTestContents.so"};
    ScriptedMessageBoxes boxes_;
    std::map<std::string, std::string> fields_;
    // Declared last, so it is destroyed before the context, message boxes and recorders it works
    // with.
    std::unique_ptr<MainUIManager> dialog_;
};

// Follows one complete start with a printer: the requests, the plug-in calls, the widget state,
// the picture, and what deleting the dialog takes away.
TEST_F(MainDialogTest, TheFirstPrinterChangeSendsThreeBodiesAndLoadsTheModel) {
    MainUIManager* dialog = MakeReady();
    const QString ribbon = "Ribbons.xml";
    const std::vector<Body> bodies = Bodies();
    ASSERT_EQ(3u, bodies.size());
    EXPECT_EQ("b1", bodies[0].behavior);
    EXPECT_EQ(13, bodies[0].method);
    // b1 gets four values; b2 and b3 get five, with the type ID "7" placed before the ribbon file.
    EXPECT_EQ((QStringList{"Duvo 1", "Models/", "KyvernDuvo", ribbon}), bodies[0].values);
    EXPECT_EQ("b2", bodies[1].behavior);
    EXPECT_EQ((QStringList{"Duvo 1", "Models/", "KyvernDuvo", "7", ribbon}), bodies[1].values);
    EXPECT_EQ("b3", bodies[2].behavior);
    EXPECT_EQ(bodies[1].values, bodies[2].values);

    // Both notification behaviours subscribed; every behaviour got the pipe's parameters after its own.
    EXPECT_EQ(2, behaviors_.Posts().filter(QRegularExpression("^n[12]\\|")).size());
    for (const QString& made : behaviors_.Parameters()) {
        // The pipe ID is this process's own ID, so it is worked out here and not written as a
        // fixed text.
        EXPECT_TRUE(made.endsWith(";PipeRoot=SP;PipeID=" + QString::number(::getpid()))) << made.toStdString();
    }

    const QString model = config_.appDir + "Models/KyvernDuvo";
    const QStringList pages = Pages();
    const int loaded = pages.indexOf("LoadUIForModel " + model);
    ASSERT_GE(loaded, 0) << pages.join("\n").toStdString();
    // Searching from the load onwards proves the order: a refresh before the model was loaded
    // would not satisfy this.
    EXPECT_TRUE(pages.mid(loaded).contains("OnRefreshPage true||0|"));
    EXPECT_TRUE(Contents().contains("LoadUIForModel " + model));
    // The pages were created with the screen's flags after the description's own parameters.
    EXPECT_TRUE(pages.first().endsWith("isFixedMinResManaged=false;isMinResMode=false;DefaultTextColor=#202020"))
        << pages.first().toStdString();

    EXPECT_EQ("Duvo 1 - Properties", dialog->windowTitle());
    EXPECT_EQ("Duvo 1", dialog->CurrentPrinter()->GetPrinterName());
    EXPECT_TRUE(dialog->DefaultButton()->isEnabled()); // an administrator
    EXPECT_FALSE(dialog->ApplyButton()->isEnabled());
    EXPECT_EQ(QSize(660, 540), dialog->size());
    EXPECT_TRUE(boxes_.shown.isEmpty());
    EXPECT_NE(nullptr, context_->GetHelper("WaitDialogHelper"));
    EXPECT_NE(nullptr, context_->GetHelper("PrinterUserRightHelper"));
    // A second Initialize succeeds without doing the work again, so the number of bodies stays at
    // three.
    EXPECT_TRUE(dialog->Initialize(false, "Duvo 1"));
    EXPECT_EQ(3u, Bodies().size());

    dialog->Show();
    ASSERT_TRUE(dialog->isVisible());
    const QImage shot = uitest::Screenshot(dialog, "main_dialog_ltr");
    EXPECT_EQ(QSize(660, 540), shot.size());
    // Counts pixels within a tolerance of 20. The whole picture has 660 x 540 = 356400 pixels, so
    // the limit asks for a visible area and not an exact one.
    EXPECT_GT(uitest::CountColour(shot, QColor(30, 90, 170), 20), 10000); // the background, bottom left
    const QColor bottomLeft = shot.pixelColor(5, 535);
    // The three channel differences are added and must stay below 60, which leaves room for slight
    // colour changes in drawing. The point lies 5 pixels from the left and bottom edges.
    EXPECT_LT(qAbs(bottomLeft.red() - 30) + qAbs(bottomLeft.green() - 90) + qAbs(bottomLeft.blue() - 170), 60);
    EXPECT_GT(uitest::CountColour(shot, QColor(0xd8, 0xe4, 0xf0), 6), 20000); // the pages stand-in
    for (QPushButton* button : {dialog->OkButton(), dialog->CloseButton(), dialog->ApplyButton(),
                                dialog->DefaultButton(), dialog->SettingsButton()}) {
        EXPECT_TRUE(button->isVisible());
    }
    EXPECT_EQ("OK", dialog->OkButton()->text());

    // Deleting the dialog unsubscribes and removes its helpers.
    dialog_.reset();
    // Of all posts, 3 were the printer change and 2 the subscriptions; the 2 that remain are the
    // unsubscriptions sent while the dialog was deleted.
    EXPECT_EQ(2, behaviors_.Posts().size() - 3 - 2);
    EXPECT_EQ(nullptr, context_->GetHelper("WaitDialogHelper"));
    EXPECT_EQ(nullptr, context_->GetHelper("PrinterItemHelper"));
    EXPECT_EQ(0, behaviors_.Alive());
}

// Having no printer is still sent as a change: all three behaviours get method 13, with an empty
// value list. The second half shows that a user without the right gets the printer but a disabled
// Default button.
TEST_F(MainDialogTest, NoPrinterAndAUserWithoutAdministerRight) {
    MainUIManager* dialog = MakeReady(QString());
    std::vector<Body> bodies = Bodies();
    ASSERT_EQ(3u, bodies.size());
    for (const Body& body : bodies) {
        EXPECT_EQ(13, body.method);
        EXPECT_TRUE(body.values.isEmpty());
    }
    EXPECT_TRUE(Pages().contains("ResetUI"));
    EXPECT_TRUE(Contents().contains("ResetUI"));
    EXPECT_EQ("Text 7 - Properties", dialog->windowTitle());
    EXPECT_FALSE(dialog->DefaultButton()->isEnabled());
    EXPECT_EQ(nullptr, context_->GetHelper("PrinterUserRightHelper"));

    // The first dialog must be gone before the next is built, since both register helpers in the
    // same context.
    dialog_.reset();
    ::setenv("KYVERN_AS_USER", "1", 1);
    // The variable is set just for this call and removed straight after, so later tests in this
    // process run as administrator again.
    dialog = MakeReady();
    ::unsetenv("KYVERN_AS_USER");
    EXPECT_EQ("Duvo 1", dialog->CurrentPrinter()->GetPrinterName());
    EXPECT_FALSE(dialog->DefaultButton()->isEnabled());
}

// The refusal at b1 ends the sequence, so b2 and b3 get nothing. The fallback to no printer goes
// to b1 as well, yet the user sees one warning. Initialize still succeeds, which MakeReady checks.
TEST_F(MainDialogTest, AFailedPrinterChangeShowsOneWarningAndNoPrinter) {
    fields_["baseUIBehaviorItem1"] =
        Behavior("baseUIBehaviorItem1", "refuser", "DKyvUIPTestBehavior.dll", {{"Name", "b1"}});
    MainUIManager* dialog = MakeReady();
    // The change to "Duvo 1" failed at b1, then the reload ran a change to no printer.
    std::vector<Body> bodies = Bodies();
    ASSERT_EQ(2u, bodies.size());
    EXPECT_EQ("b1", bodies[0].behavior);
    // Looks at the first value alone, the printer name; the model values after it are covered by
    // the first test.
    EXPECT_EQ(QStringList{"Duvo 1"}, bodies[0].values.mid(0, 1));
    EXPECT_EQ("b1", bodies[1].behavior);
    EXPECT_TRUE(bodies[1].values.isEmpty());
    ASSERT_EQ(1, boxes_.shown.size());
    // The recorded box reads kind, title, text and buttons. Its title is already the one shown
    // without a printer.
    EXPECT_EQ("warning|Text 7 - Properties|Text 2|OK", boxes_.shown.first());
    EXPECT_EQ(nullptr, dialog->CurrentPrinter());
    // Entry 0 of the list stands for no printer.
    EXPECT_EQ(0, static_cast<PrinterSelectorUIManager*>(dialog->PrinterSelector())->ComboBox()->currentIndex());
    EXPECT_FALSE(dialog->DefaultButton()->isEnabled());
    EXPECT_FALSE(Pages().join('\n').contains("LoadUIForModel"));
}

TEST_F(MainDialogTest, ButtonsAndNotifications) {
    // b1 accepts two posts: the printer change during MakeReady uses the first and the first Apply
    // the second. Its later posts, from Default on, are refused.
    fields_["baseUIBehaviorItem1"] =
        Behavior("baseUIBehaviorItem1", "recorder", "DKyvUIPTestBehavior.dll", {{"Name", "b1"}, {"AcceptPosts", "2"}});
    MainUIManager* dialog = MakeReady();
    QSignalSpy state(dialog, &MainUIManager::SignalChangeMainUIState);

    // A notification of another type or service changes nothing; "SingleSetting" type 1 marks a change.
    behaviors_.Notify(2, {"UIRibbonMode"}, "SingleSetting");
    behaviors_.Notify(1, {"x"}, "Other");
    behaviors_.Notify(1, {"Level", "80"}, "Info01");
    // Notifications arrive through the event loop, so the test waits for them. Info01 is sent
    // last, and the checks that nothing was marked as changed come after its refresh.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Pages().contains("OnRefreshPage false|Info01|1|Level,80"); }, 5000));
    EXPECT_FALSE(dialog->ApplyButton()->isEnabled());
    EXPECT_EQ(0, state.count());
    behaviors_.Notify(1, {"UIRibbonMode", "2"}, "SingleSetting");
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->ApplyButton()->isEnabled(); }, 5000));
    EXPECT_TRUE(Pages().contains("OnRefreshPage false|SingleSetting|1|UIRibbonMode,2"));
    // Each notification behaviour relays it: the change is reported twice over.
    EXPECT_EQ(QList<QVariant>{false}, state.first());

    // Apply: the second post of b1 is accepted.
    state.clear();
    QTest::mouseClick(dialog->ApplyButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog->ApplyButton()->isEnabled());
    ASSERT_EQ(QList<QVariant>{true}, state.first());
    EXPECT_EQ(14, Bodies().back().method);
    EXPECT_EQ("b1", Bodies().back().behavior);

    // Default (refused now) still marks a change; then a refused Apply leaves the change pending, and OK
    // with the change pending keeps the dialog open.
    QTest::mouseClick(dialog->DefaultButton(), Qt::LeftButton);
    EXPECT_EQ(15, Bodies().back().method);
    EXPECT_TRUE(dialog->ApplyButton()->isEnabled());
    state.clear();
    QTest::mouseClick(dialog->ApplyButton(), Qt::LeftButton);
    EXPECT_EQ(14, Bodies().back().method);
    EXPECT_TRUE(dialog->ApplyButton()->isEnabled());
    // A refused Apply sends two signals, and the last one reports the change as still pending.
    ASSERT_EQ(2, state.count());
    EXPECT_EQ(QList<QVariant>{false}, state.last());
    dialog->Show();
    const size_t before = Bodies().size();
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    // OK with a pending change posts one more request, an attempt to apply. As it is refused, the
    // dialog stays visible and the change stays pending.
    EXPECT_EQ(before + 1, Bodies().size());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->ApplyButton()->isEnabled());
}

// The counterpart of the refused OK above: with nothing pending, OK posts no request and hides the
// dialog.
TEST_F(MainDialogTest, OkWithoutAPendingChangeClosesAtOnce) {
    MainUIManager* dialog = MakeReady();
    dialog->Show();
    const size_t before = Bodies().size();
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    EXPECT_EQ(before, Bodies().size());
    EXPECT_FALSE(dialog->isVisible());
}

// OnApplyClicked runs events while it waits for b1, so the timers below fire inside that call.
// Work that arrives meanwhile is kept and run in order before the call returns.
TEST_F(MainDialogTest, NothingStartsWhileAnOperationRuns) {
    // Every post of b1 takes 900 ms, so the wait dialog appears during it.
    fields_["baseUIBehaviorItem1"] =
        Behavior("baseUIBehaviorItem1", "recorder", "DKyvUIPTestBehavior.dll", {{"Name", "b1"}, {"DelayMs", "900"}});
    // The printer change made here is delayed as well, but it is over before the timers are
    // started.
    MainUIManager* dialog = MakeReady();
    auto* wait = static_cast<WaitDialogHelperManager*>(context_->GetHelper("WaitDialogHelper"));
    QStringList order;
    // Puts refreshes and the input in one list, so their order can be checked. Apply and Default
    // give an empty type, a notification gives its service name.
    QObject::connect(dialog, &MainUIManager::SignalRefreshPage,
                     [&](bool, QString type, int, QStringList) { order.append("refresh " + type); });
    // Input and a notification arrive while Apply runs (before the wait dialog shows); they wait for its end
    // and leave its wait dialog alone.
    bool busyAtInput = false;
    bool waitShownAfterInput = false;
    QTimer::singleShot(50, [&] {
        busyAtInput = dialog->IsBusy();
        behaviors_.Notify(1, {"UIRibbonMode", "3"}, "SingleSetting");
        // Delivers the notification while the dialog is busy, so that it comes ahead of the two
        // button calls in the order.
        QCoreApplication::processEvents();
        dialog->OnDefaultClicked();
        dialog->OnApplyClicked();
        // This entry comes first in the final order, which proves that the calls above returned
        // without running their work at once.
        order.append("input sent");
    });
    // At 600 ms the 900 ms post is still running, so the wait dialog must still be visible in
    // spite of the input at 50 ms.
    QTimer::singleShot(600, [&] { waitShownAfterInput = wait->Dialog()->isVisible(); });
    dialog->OnApplyClicked();
    EXPECT_TRUE(busyAtInput);
    EXPECT_TRUE(waitShownAfterInput);
    EXPECT_FALSE(dialog->IsBusy());
    EXPECT_FALSE(wait->Dialog()->isVisible());
    // The Apply's own refresh, then the notification (relayed by both notification behaviours), then
    // Default and the second Apply.
    EXPECT_EQ((QStringList{"input sent", "refresh ", "refresh SingleSetting", "refresh SingleSetting", "refresh ",
                           "refresh "}),
              order);
    const std::vector<Body> bodies = Bodies();
    // Three bodies come from the printer change in MakeReady, then one each from the first Apply,
    // Default and the second Apply.
    ASSERT_EQ(6u, bodies.size());
    EXPECT_EQ(14, bodies[3].method);
    EXPECT_EQ(15, bodies[4].method);
    EXPECT_EQ(14, bodies[5].method);
}

TEST_F(MainDialogTest, ThePrinterSelectorTakesNothingWhileAPrinterChangeRuns) {
    // b1 answers the first change at once and holds its later posts until released.
    fields_["baseUIBehaviorItem1"] =
        Behavior("baseUIBehaviorItem1", "recorder", "DKyvUIPTestBehavior.dll", {{"Name", "b1"}, {"HoldAfter", "1"}});
    // Added before the dialog is built, so the selector lists both printers.
    Spool({"printer", "add", "Duvo 2", "--driver", "Kyvern Duvo Card Printer", "--port", "USB001"});
    MainUIManager* dialog = MakeReady();
    dialog->Show();
    auto* selector = static_cast<PrinterSelectorUIManager*>(dialog->PrinterSelector());
    // The item pointers are kept as well as counted: finding the same pointers later shows that
    // the list was not rebuilt.
    const QList<IPrinterItemManager*> items = selector->Items();
    ASSERT_EQ(2, items.size());
    ASSERT_EQ(items.at(0), dialog->CurrentPrinter());
    const size_t bodies = Bodies().size();
    // The selector logs this mark when it loads its list, so the count serves as a counter of
    // rebuilds.
    const size_t loads = logger_.Count("[PrinterSelectorUIManager] [LoadUI] [pass]");

    // While the change to "Duvo 2" is held: the refresh clicked and pressed without an input event (as an
    // accessibility action does), another printer picked with a key and announced by the list, and a change
    // announced to the dialog itself (not kept for later: its item may be gone by then).
    bool held = false;
    size_t loadsWhileHeld = 0;
    QList<IPrinterItemManager*> itemsWhileHeld;
    QString currentWhileHeld;
    int indexWhileHeld = -1;
    // Context object of the queued call. Were the test to end before the call runs, destroying
    // this object would cancel it and its references to local variables.
    QObject scope;
    // Queued before the key press because that press returns only when the printer change has
    // ended. The call then runs from the event loop inside the change, while b1 holds its post.
    QMetaObject::invokeMethod(
        &scope,
        [&] {
            held = QTest::qWaitFor([&] { return behaviors_.Held() == 1; }, 30000);
            QTest::mouseClick(selector->RefreshButton(), Qt::LeftButton);
            selector->RefreshButton()->click();
            QTest::keyClick(selector->ComboBox(), Qt::Key_Up);
            selector->ComboBox()->setCurrentIndex(0);
            emit selector->ComboBox()->activated(0);
            dialog->OnChangePrinter(items.at(0));
            // The state is copied before Release, as it must describe the time of the hold; the
            // checks follow once the change has ended.
            loadsWhileHeld = logger_.Count("[PrinterSelectorUIManager] [LoadUI] [pass]");
            itemsWhileHeld = selector->Items();
            currentWhileHeld = dialog->CurrentPrinter()->GetPrinterName();
            indexWhileHeld = selector->ComboBox()->currentIndex();
            // Released even if the wait above timed out, so that the change can end and the
            // failure be reported.
            behaviors_.Release();
        },
        Qt::QueuedConnection);
    // Moves from entry 1, "Duvo 1", to entry 2, "Duvo 2", which starts the change.
    QTest::keyClick(selector->ComboBox(), Qt::Key_Down);

    EXPECT_TRUE(held);
    EXPECT_EQ(loads, loadsWhileHeld);
    EXPECT_EQ(items, itemsWhileHeld);
    EXPECT_EQ("Duvo 2", currentWhileHeld);
    // Still 2, although a key, setCurrentIndex and activated all asked for another entry during
    // the hold.
    EXPECT_EQ(2, indexWhileHeld);
    // The change completed, and it was the only one.
    const std::vector<Body> after = Bodies();
    // One change means one body for each of b1, b2 and b3. Had a blocked attempt been kept and run
    // later, there would be more.
    ASSERT_EQ(bodies + 3, after.size());
    for (size_t i = bodies; i < after.size(); ++i) {
        EXPECT_EQ(13, after[i].method);
        // value(0) gives an empty string for an empty list, so a wrong body fails the check
        // without stopping the program.
        EXPECT_EQ("Duvo 2", after[i].values.value(0));
    }
    EXPECT_EQ(items.at(1), dialog->CurrentPrinter());
    EXPECT_EQ("Duvo 2 - Properties", dialog->windowTitle());
    EXPECT_EQ(loads, logger_.Count("[PrinterSelectorUIManager] [LoadUI] [pass]"));

    // Once it has ended, the refresh rebuilds the list and chooses no printer.
    QTest::mouseClick(selector->RefreshButton(), Qt::LeftButton);
    EXPECT_EQ(loads + 1, logger_.Count("[PrinterSelectorUIManager] [LoadUI] [pass]"));
    EXPECT_EQ(nullptr, dialog->CurrentPrinter());
    EXPECT_EQ(0, selector->ComboBox()->currentIndex());
}

// A step that fails logs its mark, and the marks of the steps after it follow. The first mark
// therefore names the cause, and the whole list is compared.
TEST_F(MainDialogTest, FailureMarksPointAtTheFailedStep) {
    struct Case {
        const char* what;
        std::function<void(std::map<std::string, std::string>&)> change;
        std::vector<std::string> marks;
    };
    // The marks in the order they are logged. A description that cannot be used gives "fail 8"
    // alone, which is not part of this list.
    const std::vector<std::string> all = {"fail 3",  "fail 4",  "fail 5",  "fail 6", "fail 6a",
                                          "fail 6b", "fail 6c", "fail 6e", "fail 7"};
    // Returns the given mark and those after it: from("fail 6c") gives "fail 6c", "fail 6e" and
    // "fail 7".
    auto from = [&](const std::string& first) {
        return std::vector<std::string>(std::find(all.begin(), all.end(), first), all.end());
    };
    const std::vector<Case> cases = {
        {"no description", [](auto& f) { f.erase("baseUITextID5"); }, {"fail 8"}},
        {"no language button image",
         [](auto& f) {
             // Keeps the three printer selector entries, so the failure comes from the language
             // selector.
             f["selectorsUIParamList"] =
                 Pairs("selectorsUIParamList",
                       {{"PrnSelBtnImageID", "40"}, {"PrnSelTextID1", "41"}, {"PrnSelTextID2", "42"}});
         },
         from("fail 3")},
        {"contents file of the wrong kind",
         [](auto& f) { f["tableOfContentUIPluginFile"] = Str("tableOfContentUIPluginFile", "DKyvUIPTestPages.dll"); },
         from("fail 4")},
        {"behaviour 1 not initialised",
         [](auto& f) {
             f["baseUIBehaviorItem1"] = Behavior("baseUIBehaviorItem1", "uninitialised", "DKyvUIPTestBehavior.dll");
         },
         from("fail 6")},
        {"notification 2 without type",
         [](auto& f) {
             // No parameters are given, so the notification type is missing.
             f["baseUINtfBehaviorItem2"] = Behavior("baseUINtfBehaviorItem2", "recorder", "DKyvUIPTestBehavior.dll");
         },
         from("fail 6c")},
    };
    for (const Case& c : cases) {
        // Restored at the end of the pass, so each case breaks one thing in an otherwise complete
        // description.
        auto saved = fields_;
        c.change(fields_);
        // The logger keeps the lines of earlier cases, so the marks are collected from this index
        // on.
        const size_t start = logger_.Lines().size();
        Make();
        EXPECT_FALSE(dialog_->Initialize(false, "Duvo 1")) << c.what;
        std::vector<std::string> marks;
        const std::vector<std::string> lines = logger_.Lines();
        for (size_t i = start; i < lines.size(); ++i) {
            const std::string& line = lines[i];
            const size_t at = line.find("[CreateUI] [fail");
            if (at != std::string::npos) {
                // "[CreateUI] [" has 12 characters, so the mark starts at offset 12 and runs to
                // the next closing bracket: "[CreateUI] [fail 6a]" gives "fail 6a".
                marks.push_back(line.substr(at + 12, line.find(']', at + 12) - at - 12));
            }
        }
        EXPECT_EQ(c.marks, marks) << c.what;
        EXPECT_TRUE(logger_.Has("[ERROR  ] [MainUIManager] [Initialize] [fail] {MainUIManager::Initialize}"));
        // Showing a dialog whose Initialize failed must leave it hidden.
        dialog_->Show();
        EXPECT_FALSE(dialog_->isVisible()) << c.what;
        dialog_.reset();
        fields_ = saved;
        // A dialog that failed leaves no helper behind for the next.
        EXPECT_EQ(nullptr, context_->GetHelper("PrinterItemHelper")) << c.what;
    }
}

TEST_F(MainDialogTest, SmallScreensAndTheFixedMinResLayout) {
    struct Screen {
        int width;
        int height;
        bool minRes;
    };
    // One small side is enough: 800x480 counts because of its height and 640x600 because of its
    // width. 640 and 480 themselves still count as small; 641x481 does not.
    for (const Screen& s : {Screen{640, 480, true}, Screen{800, 480, true}, Screen{640, 600, true},
                            Screen{641, 481, false}, Screen{1280, 1024, false}}) {
        EXPECT_EQ(s.minRes, MainUIManager::IsMinResGeometry(QRect(0, 0, s.width, s.height)))
            << s.width << "x" << s.height;
    }
    fields_["isFixedMinResManaged"] = Str("isFixedMinResManaged", "true");
    // The description asks for a dialog that can be resized, so the fixed sizes below come from
    // the min-res handling.
    fields_["baseUIHasFixedSize"] = Str("baseUIHasFixedSize", "false");
    MainUIManager* dialog = Make(QRect(0, 0, 640, 480));
    ASSERT_TRUE(dialog->Initialize(true, "Duvo 1"));
    EXPECT_TRUE(dialog->IsMinResMode());
    // The small-screen size replaces the 660x540 of the description. Size and maximum are equal,
    // so the dialog cannot grow.
    EXPECT_EQ(QSize(640, 450), dialog->size());
    EXPECT_EQ(QSize(640, 450), dialog->maximumSize());
    EXPECT_TRUE(dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(QSize(190, 390), dialog->ContentsHost()->minimumSize());
    EXPECT_EQ(190, dialog->ContentsHost()->maximumWidth());
    EXPECT_EQ(QSize(410, 390), dialog->PagesHost()->minimumSize());
    EXPECT_TRUE(Pages().first().endsWith("isFixedMinResManaged=true;isMinResMode=true;DefaultTextColor=#202020"));
    // Single: the printer choice is hidden, the buttons are not.
    dialog->Show();
    EXPECT_FALSE(dialog->PrinterSelector() == nullptr);
    EXPECT_FALSE(static_cast<PrinterSelectorUIManager*>(dialog->PrinterSelector())->GetWidget()->isVisible());
    // The Settings button is hidden here too, while the first test shows it on the large screen.
    EXPECT_FALSE(dialog->SettingsButton()->isVisible());
    EXPECT_TRUE(dialog->OkButton()->isVisible());

    // Fixed min-res managed on a large screen: the description's size, fixed.
    dialog_.reset();
    // Empties the record of the pages plug-in, so calls of the small-screen dialog do not stay in
    // it.
    pages_.List("Clear");
    dialog = Make(QRect(0, 0, 1280, 1024));
    ASSERT_TRUE(dialog->Initialize(false, "Duvo 1"));
    // The maximum equals the described size, so the dialog is fixed on a large screen too, but it
    // no longer stays on top.
    EXPECT_EQ(QSize(660, 540), dialog->maximumSize());
    EXPECT_FALSE(dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(MainDialogTest, RightToLeftLanguage) {
    // Set before the dialog is built; the context points to resources_ and so sees the new value.
    resources_.rightToLeft = true;
    MainUIManager* dialog = MakeReady();
    EXPECT_EQ(Qt::RightToLeft, QApplication::layoutDirection());
    EXPECT_TRUE(dialog->styleSheet().contains("main_rtl.png);background-position: bottom right;"));
    dialog->Show();
    const QImage shot = uitest::Screenshot(dialog, "main_dialog_rtl");
    // The mirror image of the point in the first test, 5 pixels from the right edge of the 660
    // wide dialog, where the right-to-left background must show.
    const QColor bottomRight = shot.pixelColor(655, 535);
    EXPECT_LT(qAbs(bottomRight.red() - 170) + qAbs(bottomRight.green() - 60) + qAbs(bottomRight.blue() - 30), 60);
    EXPECT_GT(dialog->OkButton()->x(), dialog->DefaultButton()->x()); // the buttons mirrored
    EXPECT_GT(dialog->ContentsHost()->x(), dialog->PagesHost()->x()); // the contents on the right
}

} // namespace
