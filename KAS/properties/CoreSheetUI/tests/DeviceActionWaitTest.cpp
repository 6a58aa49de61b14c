// A page of device-action widgets behind the host's own wait dialog: while an action runs (its printer task
// held on the pool thread, or its request held by the service), the page takes no click or key, so one
// action runs per click; the wait dialog shows after its delay meanwhile; once the action has ended the page
// works again.
#include "ActionTestSupport.h"
#include "CmdPrompting01SheetUIManager.h"
#include "DeviceActionSupport.h"
#include "DeviceSettings01SheetUIManager.h"
#include "SheetUIWidgetFactory.h"
#include "SpecialButton01SheetUIManager.h"
#include "WaitDialogFactory.h"
#include "qtkit/WaitDialog.h"

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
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

} // namespace
