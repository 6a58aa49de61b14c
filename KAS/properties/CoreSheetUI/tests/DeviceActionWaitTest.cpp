// A page of device-action widgets behind the host's own wait dialog: while an action runs (its printer task
// held on the pool thread, or its request held by the service), the page takes no click or key, so one
// action runs per click; the wait dialog shows after its delay meanwhile; once the action has ended the page
// works again.
#include "ActionTestSupport.h"
#include "CmdPrompting01SheetUIManager.h"
#include "DeviceActionSupport.h"
#include "DeviceSettings01SheetUIManager.h"
#include "FwUpdate01SheetUIManager.h"
#include "MagPrompting01SheetUIManager.h"
#include "PrintHeadRpl01SheetUIManager.h"
#include "SheetUIWidgetFactory.h"
#include "SpecialButton01SheetUIManager.h"
#include "../../Host/WaitDialogFactory.h"
#include "qtkit/WaitDialog.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

namespace {

using actiontest::ActionHost;
using actiontest::Responder;

// A widget of that type key from name, value, name, value...
template <typename Manager>
std::unique_ptr<Manager> Make(ActionHost& host, const char* type, const QStringList& pairs) {
    QStringList names;
    QStringList values;
    for (int i = 0; i + 1 < pairs.size(); i += 2) {
        names << pairs.at(i);
        values << pairs.at(i + 1);
    }
    return std::unique_ptr<Manager>(
        dynamic_cast<Manager*>(CreateSheetUIWidget(&host, type, &names, &values).release()));
}

// Counts the tasks of the long operations; with hold, keeps the first on its pool thread until Release, while
// later ones run at once, so a second action that slipped through shows as a second task instead of waiting
// for ever.
class TaskGate {
public:
    explicit TaskGate(bool hold = true) {
        if (!hold) {
            Release();
        }
        sheetui::SetLongOperationHook([this] {
            if (++entered_ == 1) {
                released_.acquire();
            }
        });
    }
    ~TaskGate() {
        Release();
        sheetui::SetLongOperationHook({});
    }
    int Entered() const { return entered_; }
    void Release() {
        if (!releasedOnce_) {
            releasedOnce_ = true;
            released_.release();
        }
    }

private:
    std::atomic<int> entered_{0};
    QSemaphore released_;
    bool releasedOnce_ = false;
};

// Presses the button as a screen reader does: the press action of its accessible object, which animates a
// click, the click coming from a timer without any input event. Returns once the click has come.
void AccessiblePress(QAbstractButton* button) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(accessible, nullptr);
    ASSERT_NE(accessible->actionInterface(), nullptr);
    ASSERT_TRUE(accessible->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(QTest::qWaitFor([button] { return !button->isDown(); }, 30000));
}

class DeviceActionWaitTest : public ::testing::Test {
protected:
    void SetUp() override {
        actiontest::AddOfflinePrinter("Card Printer");
        // The host's wait dialog in place of the recording one.
        host_.UnregisterHelper("WaitDialogHelper");
        wait_.reset(static_cast<WaitDialogHelperManager*>(
            FactoryWaitDialogHelperManager::Build(&host_.logger, &host_.resources, {}, {}, nullptr).release()));
        ASSERT_TRUE(wait_->Initialize());
        host_.RegisterHelper("WaitDialogHelper", static_cast<IWaitDialogHelperManager*>(wait_.get()));

        ASSERT_TRUE(dir_.isValid());
        const QString bitmap = dir_.filePath("test.bmp");
        QImage picture(20, 10, QImage::Format_RGB888);
        picture.fill(Qt::red);
        ASSERT_TRUE(picture.save(bitmap, "BMP"));
        host_.resources.images.insert("TestBitmap", bitmap);

        // The page: a test-page button, a settings button, a command prompt sending RAW jobs, a device setting.
        testPage_ = Make<SpecialButton01SheetUIManager>(
            host_, "specialbutton01",
            {"minWidth",  "300",       "FunctionID", "2",          "buttonTextID", "Btn",       "fctParam1",
             "Title",     "fctParam2", "Error",      "fctParam3",  "Doc",          "fctParam4", "TestBitmap",
             "fctParam5", "100",       "fctParam6",  "50",         "fctParam7",    "Wait",      "fctParam8",
             "Button",    "fctParam9", "540",        "fctParam10", "860"});
        settings_ = Make<SpecialButton01SheetUIManager>(host_, "specialbutton01",
                                                        {"minWidth", "300", "FunctionID", "1002", "buttonTextID", "Btn",
                                                         "fctParam1", "Title", "fctParam2", "Error", "fctParam7",
                                                         "Wait", "fctParam8", "Button"});
        prompt_ = Make<CmdPrompting01SheetUIManager>(
            host_, "cmdprompting01",
            {"minWidth", "300", "textID1", "C1", "textID2", "C2", "textID3", "C3", "textID4", "C4",
             "textID5",  "C5",  "textID6", "C6", "textID7", "C7", "textID8", "C8", "textID9", "C9"});
        device_ = Make<DeviceSettings01SheetUIManager>(
            host_, "devicesettings01",
            {"minWidth", "300",  "itemMinWidth", "300",   "buttonMinWidth", "80",     "FunctionID", "1",
             "textID1",  "Read", "textID2",      "Write", "textID3",        "Third",  "textID4",    "Title",
             "textID5",  "Wait", "textID6",      "Error", "textID7",        "Button", "textID8",    "Box"});
        ISheetUIManager* widgets[] = {testPage_.get(), settings_.get(), prompt_.get(), device_.get()};
        auto* layout = new QVBoxLayout(&page_);
        for (ISheetUIManager* widget : widgets) {
            ASSERT_NE(widget, nullptr);
            ASSERT_TRUE(widget->Initialize());
            layout->addWidget(widget->GetWidget());
        }
        settingsRequests_.Attach(settings_.get());
        settingsRequests_.answers.insert(1002, QString());
        promptRequests_.Attach(prompt_.get());
        deviceRequests_.Attach(device_.get());
        deviceRequests_.answers.insert(2100, "1");
        for (ISheetUIManager* widget : widgets) {
            widget->OnRefreshSheet(true, QString(), 0, {});
        }
        prompt_->ReplyCheckBox()->setChecked(false); // the command goes as a RAW job
        prompt_->CommandField()->setText("Rst");
        page_.show();
        // The device setting reads its value once its page is on display.
        QCoreApplication::processEvents();
        deviceRequests_.requests.clear();
        for (QPushButton* button : Buttons()) {
            ASSERT_TRUE(button->isEnabled() && button->isVisible() && !button->rect().isEmpty())
                << Buttons().indexOf(button);
        }
    }
    void TearDown() override { host_.UnregisterHelper("WaitDialogHelper"); }

    QList<QPushButton*> Buttons() const {
        return {testPage_->Button(), settings_->Button(), prompt_->SendButton(), device_->ReadButton()};
    }
    // What the user does during an action: every button clicked, the test-page button pressed with Space and
    // Return, Return in the command field. Then the wait dialog is awaited.
    bool PressEverythingAndAwaitTheWaitDialog() {
        for (QPushButton* button : Buttons()) {
            QTest::mouseClick(button, Qt::LeftButton);
        }
        QTest::keyClick(testPage_->Button(), Qt::Key_Space);
        QTest::keyClick(testPage_->Button(), Qt::Key_Return);
        QTest::keyClick(prompt_->CommandField(), Qt::Key_Return);
        QTest::keyClicks(prompt_->CommandField(), "x");
        return QTest::qWaitFor([this] { return wait_->Dialog()->isVisible(); }, 30000);
    }
    size_t Jobs() const { return actiontest::Jobs("Card Printer").size(); }
    int Requests() const {
        return settingsRequests_.requests.size() + promptRequests_.requests.size() + deviceRequests_.requests.size();
    }

    kyvtest::TempMachineRoot root_;
    ActionHost host_;
    std::unique_ptr<WaitDialogHelperManager> wait_;
    QTemporaryDir dir_;
    QWidget page_;
    std::unique_ptr<SpecialButton01SheetUIManager> testPage_;
    std::unique_ptr<SpecialButton01SheetUIManager> settings_;
    std::unique_ptr<CmdPrompting01SheetUIManager> prompt_;
    std::unique_ptr<DeviceSettings01SheetUIManager> device_;
    Responder settingsRequests_;
    Responder promptRequests_;
    Responder deviceRequests_;
};

TEST_F(DeviceActionWaitTest, ATaskHeldRunningTakesNoInputAndOneActionRunsPerClick) {
    struct Case {
        const char* what;
        std::function<void()> start;
    } cases[] = {
        {"test page clicked", [this] { QTest::mouseClick(testPage_->Button(), Qt::LeftButton); }},
        {"command sent with Return", [this] { QTest::keyClick(prompt_->CommandField(), Qt::Key_Return); }},
    };
    for (const Case& c : cases) {
        const size_t jobs = Jobs();
        TaskGate gate;
        bool held = false;
        bool shown = false;
        bool activeWhileHeld = false;
        QObject scope;
        QMetaObject::invokeMethod(
            &scope,
            [&] {
                held = QTest::qWaitFor([&] { return gate.Entered() == 1; }, 30000);
                activeWhileHeld = wait_->IsActive();
                shown = PressEverythingAndAwaitTheWaitDialog();
                gate.Release();
            },
            Qt::QueuedConnection);
        c.start();

        EXPECT_TRUE(held) << c.what;
        EXPECT_TRUE(activeWhileHeld) << c.what;
        EXPECT_TRUE(shown) << c.what;
        EXPECT_EQ(gate.Entered(), 1) << c.what;
        EXPECT_EQ(Jobs(), jobs + 1) << c.what;
        EXPECT_EQ(Requests(), 0) << c.what;
        EXPECT_EQ(prompt_->CommandField()->text(), "Rst") << c.what;
        EXPECT_FALSE(wait_->IsActive()) << c.what;
        EXPECT_FALSE(wait_->Dialog()->isVisible()) << c.what;
        EXPECT_TRUE(host_.interaction.shown.isEmpty()) << host_.interaction.shown.join('\n').toStdString();
    }

    // Once the action has ended, each click runs one more.
    TaskGate gate(false);
    const size_t jobs = Jobs();
    QTest::mouseClick(testPage_->Button(), Qt::LeftButton);
    QTest::keyClick(prompt_->CommandField(), Qt::Key_Return);
    QTest::mouseClick(settings_->Button(), Qt::LeftButton);
    EXPECT_EQ(gate.Entered(), 2);
    EXPECT_EQ(Jobs(), jobs + 2);
    EXPECT_EQ(settingsRequests_.requests, QStringList{";#FCT#;1002"});
}

TEST_F(DeviceActionWaitTest, AReturnHeldDownSendsOneCommandUntilReleased) {
    QLineEdit* field = prompt_->CommandField();
    // The window system's repeats of a held key: a release and a press, both marked as repeats.
    const auto repeat = [field] {
        for (int i = 0; i < 10; ++i) {
            QTest::simulateEvent(field, false, Qt::Key_Return, Qt::NoModifier, "\r", true);
            QTest::simulateEvent(field, true, Qt::Key_Return, Qt::NoModifier, "\r", true);
        }
    };
    TaskGate gate;
    bool held = false;
    QObject scope;
    QMetaObject::invokeMethod(
        &scope,
        [&] {
            held = QTest::qWaitFor([&] { return gate.Entered() == 1; }, 30000);
            repeat();
            gate.Release();
        },
        Qt::QueuedConnection);
    QTest::simulateEvent(field, true, Qt::Key_Return, Qt::NoModifier, "\r", false);
    EXPECT_TRUE(held);
    repeat(); // still held after the command went
    EXPECT_EQ(gate.Entered(), 1);
    EXPECT_EQ(Jobs(), 1u);

    // Released and pressed again: one more.
    QTest::simulateEvent(field, false, Qt::Key_Return, Qt::NoModifier, "\r", false);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(gate.Entered(), 2);
    EXPECT_EQ(Jobs(), 2u);
}

TEST_F(DeviceActionWaitTest, ARequestHeldByTheServiceTakesNoInput) {
    // The read's request is held inside its exchange, as the sheet keeps the dialog's events going meanwhile.
    bool shown = false;
    bool activeWhileHeld = false;
    deviceRequests_.onRequest = [&](int, const QString&) {
        if (deviceRequests_.requests.size() == 1) {
            activeWhileHeld = wait_->IsActive();
            shown = PressEverythingAndAwaitTheWaitDialog();
        }
    };
    TaskGate gate(false);
    QTest::mouseClick(device_->ReadButton(), Qt::LeftButton);
    EXPECT_TRUE(activeWhileHeld);
    EXPECT_TRUE(shown);
    EXPECT_EQ(deviceRequests_.requests.size(), 1);
    EXPECT_EQ(settingsRequests_.requests.size() + promptRequests_.requests.size(), 0);
    EXPECT_EQ(gate.Entered(), 0);
    EXPECT_EQ(Jobs(), 0u);
    EXPECT_FALSE(wait_->Dialog()->isVisible());

    deviceRequests_.onRequest = nullptr;
    QTest::mouseClick(device_->ReadButton(), Qt::LeftButton);
    EXPECT_EQ(deviceRequests_.requests.size(), 2);
}

TEST_F(DeviceActionWaitTest, AnAccessiblePressDuringARunningActionStartsNothing) {
    // The running action started by each way of pressing; during it every button of the page is pressed the way
    // that passes the wait dialog's hold on the input: its accessible press, and its click() called.
    struct Case {
        const char* what;
        std::function<void()> start;
    } cases[] = {
        {"test page pressed accessibly",
         [this] {
             QAccessible::queryAccessibleInterface(testPage_->Button())
                 ->actionInterface()
                 ->doAction(QAccessibleActionInterface::pressAction());
         }},
        {"test page clicked", [this] { QTest::mouseClick(testPage_->Button(), Qt::LeftButton); }},
        {"command sent with Return", [this] { QTest::keyClick(prompt_->CommandField(), Qt::Key_Return); }},
    };
    for (const Case& c : cases) {
        const size_t jobs = Jobs();
        TaskGate gate;
        bool pressed = false;
        bool running = false;
        // Looks in from the action's local event loop once its task is held.
        QTimer during;
        QObject::connect(&during, &QTimer::timeout, [&] {
            if (gate.Entered() != 1 || pressed) {
                return;
            }
            pressed = true;
            running = sheetui::ActionRunning();
            for (QPushButton* button : Buttons()) {
                AccessiblePress(button);
                AccessiblePress(button);
                button->click();
            }
            emit prompt_->CommandField()->returnPressed();
            gate.Release();
        });
        during.start(10);
        c.start();
        EXPECT_TRUE(QTest::qWaitFor([&] { return pressed && !sheetui::ActionRunning(); }, 30000)) << c.what;
        during.stop();

        EXPECT_TRUE(running) << c.what;
        EXPECT_EQ(gate.Entered(), 1) << c.what;
        EXPECT_EQ(Jobs(), jobs + 1) << c.what;
        EXPECT_EQ(Requests(), 0) << c.what;
        EXPECT_FALSE(wait_->IsActive()) << c.what;
    }

    // Afterwards each accessible press runs one action.
    TaskGate gate(false);
    const size_t jobs = Jobs();
    AccessiblePress(testPage_->Button());
    AccessiblePress(settings_->Button());
    AccessiblePress(device_->ReadButton());
    EXPECT_EQ(gate.Entered(), 1);
    EXPECT_EQ(Jobs(), jobs + 1);
    EXPECT_EQ(settingsRequests_.requests, QStringList{";#FCT#;1002"});
    EXPECT_EQ(deviceRequests_.requests.size(), 1);
}

// Every action button of the device-action widgets meets the running-action guard: pressed while an action
// runs it does nothing, pressed afterwards it acts.
TEST_F(DeviceActionWaitTest, EveryActionButtonOfEveryWidgetMeetsTheGuard) {
    actiontest::Responder fwRequests;
    actiontest::Responder magRequests;
    actiontest::Responder headRequests;
    actiontest::Responder titleRequests;
    titleRequests.answers.insert(3000, QString()); // the refresh answered
    std::unique_ptr<FwUpdate01SheetUIManager> firmware =
        Make<FwUpdate01SheetUIManager>(host_, "fwupdate01",
                                       {"minWidth", "300", "textID1", "F1", "textID2", "F2", "textID3", "F3", "textID4",
                                        "F4", "textID5", "F5", "textID6", "F6"});
    QStringList magPairs = {"minWidth", "460"};
    for (int i = 1; i <= 14; ++i) {
        magPairs << QStringLiteral("textID%1").arg(i) << QStringLiteral("M%1").arg(i);
    }
    std::unique_ptr<MagPrompting01SheetUIManager> magnetic =
        Make<MagPrompting01SheetUIManager>(host_, "magprompting01", magPairs);
    QStringList headPairs = {"minWidth", "300", "buttonTextID", "Send"};
    for (int i = 1; i <= 6; ++i) {
        headPairs << QStringLiteral("textID%1").arg(i) << QStringLiteral("H%1").arg(i);
    }
    std::unique_ptr<PrintHeadRpl01SheetUIManager> head =
        Make<PrintHeadRpl01SheetUIManager>(host_, "printheadrpl01", headPairs);
    // The title sheet's refresh of the printer's information.
    std::unique_ptr<ISheetUIManager> title = Make<ISheetUIManager>(host_, "title01",
                                                                   {"textID",
                                                                    "T",
                                                                    "hasRefreshButton",
                                                                    "true",
                                                                    "refreshButtonImageID",
                                                                    "R",
                                                                    "refreshButtonTextID",
                                                                    "Tip",
                                                                    "refreshButtonFunctionID",
                                                                    "3000",
                                                                    "groupInfoKeyIDList",
                                                                    "1,5",
                                                                    "fctTextID1",
                                                                    "F1",
                                                                    "fctTextID2",
                                                                    "F2",
                                                                    "fctTextID3",
                                                                    "F3",
                                                                    "fctTextID4",
                                                                    "F4"});
    ISheetUIManager* more[] = {firmware.get(), magnetic.get(), head.get(), title.get()};
    for (ISheetUIManager* widget : more) {
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(widget->Initialize());
        page_.layout()->addWidget(widget->GetWidget());
        widget->OnRefreshSheet(true, QString(), 0, {});
    }
    fwRequests.Attach(firmware.get());
    magRequests.Attach(magnetic.get());
    headRequests.Attach(head.get());
    titleRequests.Attach(title.get());
    host_.interaction.files << "/tmp/no-such-firmware.firm";
    head->KeyField()->setText("KEY");
    QCoreApplication::processEvents();

    std::vector<std::pair<QString, QPushButton*>> buttons = {
        {"test page", testPage_->Button()},
        {"settings", settings_->Button()},
        {"command", prompt_->SendButton()},
        {"device read", device_->ReadButton()},
        {"firmware browse", firmware->BrowseButton()},
        {"magnetic write", magnetic->WriteButton()},
        {"magnetic read", magnetic->ReadButton()},
        {"print head", head->Button()},
        {"title refresh", title->GetWidget()->findChild<QPushButton*>()}};
    // What the page has done so far: tasks, jobs, requests, boxes and dialogs.
    TaskGate gate(false);
    const auto done = [&] {
        return static_cast<size_t>(gate.Entered()) + Jobs() + static_cast<size_t>(Requests()) +
               static_cast<size_t>(fwRequests.requests.size() + magRequests.requests.size() +
                                   headRequests.requests.size() + titleRequests.requests.size() +
                                   host_.interaction.shown.size());
    };
    for (const auto& [name, button] : buttons) {
        ASSERT_TRUE(button->isEnabled()) << name.toStdString();
        const size_t before = done();
        QAccessibleActionInterface* press = QAccessible::queryAccessibleInterface(button)->actionInterface();
        const bool ran = sheetui::RunAction([&] {
            AccessiblePress(button);
            button->click();
            QTest::mouseClick(button, Qt::LeftButton);
            // An accessible press whose click comes from its timer once the action has ended.
            press->doAction(QAccessibleActionInterface::pressAction());
        });
        EXPECT_TRUE(ran);
        EXPECT_TRUE(button->isDown()) << name.toStdString();
        EXPECT_TRUE(QTest::qWaitFor([button] { return !button->isDown(); }, 30000));
        QCoreApplication::processEvents();
        EXPECT_EQ(done(), before) << name.toStdString() << " acted while an action ran";
        AccessiblePress(button);
        EXPECT_GT(done(), before) << name.toStdString() << " did nothing once the action had ended";
    }
    // Return in the fields that send.
    for (QLineEdit* field : {prompt_->CommandField(), head->KeyField()}) {
        const size_t before = done();
        sheetui::RunAction([&] { emit field->returnPressed(); });
        EXPECT_EQ(done(), before);
        emit field->returnPressed();
        EXPECT_GT(done(), before);
    }
    // A guard that is taken runs nothing more.
    int runs = 0;
    EXPECT_TRUE(sheetui::RunAction([&] {
        ++runs;
        EXPECT_FALSE(sheetui::RunAction([&] { ++runs; }));
    }));
    EXPECT_EQ(runs, 1);
    for (ISheetUIManager* widget : more) {
        page_.layout()->removeWidget(widget->GetWidget());
    }
}

} // namespace
