// The magnetic test wizard in the test process against the emulator's printer: the information pages, the
// test passed, a refused test with the eject and the help of error 7, and a test without reply.
#include "WizardDriver.h"

#include "MagneticPages.h"
#include "PageShots.h"
#include "WizardContext.h"

#include <QStackedWidget>
#include <QTimer>
#include <QWebPage>

namespace {

class WzMagnetic : public WizardDriver {
protected:
    void SetUp() override {
        WizardDriver::SetUp();
        settings_.clear();
        ASSERT_TRUE(wizard::LoadDataFile(appPath_ + "wizmagnetic.dat", settings_));
    }
    void TearDown() override {
        // The shell runner outlives a single test, and one test installs a lambda that refers to
        // its own locals, so it is removed before another test could call it.
        wizard::SetShellRunner(nullptr);
        WizardDriver::TearDown();
    }
    // The default printer name leaves out the selection page, giving six pages; the page counts
    // are set before Initialize.
    bool StartMagnetic(const QStringList& arguments = {"prnname=Duvo"}) {
        frame_ = std::make_unique<wizard::MainWizardFrameUI>(nullptr, QStringList{"WizMagnetic"} + arguments, appPath_,
                                                             &settings_);
        frame_->SetPageCounts(7, 6);
        if (!frame_->Initialize()) {
            return false;
        }
        frame_->show();
        return true;
    }
};

TEST_F(WzMagnetic, InformationPagesThenThePassedTest) {
    ASSERT_TRUE(StartMagnetic());
    EXPECT_EQ(frame_->PageCount(), 6);
    // Without the selection page, index 4 is Page5K, still waiting for Next, so no command has
    // gone out yet.
    NextUntil(4);
    EXPECT_TRUE(Commands().empty()); // the information pages send nothing
    // The third page's links open inside its view.
    auto* third = frame_->PageStack()->widget(2)->findChild<QWebView*>();
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->page()->linkDelegationPolicy(), QWebPage::DontDelegateLinks);
    // The second page keeps the base view's policy, which shows that the third page's setting is
    // its own.
    EXPECT_EQ(frame_->PageStack()->widget(1)->findChild<QWebView*>()->page()->linkDelegationPolicy(),
              QWebPage::DelegateAllLinks);
    Next();
    EXPECT_EQ(Index(), 5);
    EXPECT_EQ(Commands(), (std::vector<std::string>{"Pem;2", "Samss;P;h", "Pem;0"}));
    EXPECT_FALSE(frame_->PreviousButton()->isVisible());
    Next();
    EXPECT_TRUE(Closed());
}

TEST_F(WzMagnetic, RefusedTestEjectsTheCardAndOffersHelp) {
    // A reply other than OK makes applyAction send the eject and then report error 7.
    ASSERT_TRUE(control_.SetReply("Samss;P;h", "ERROR MAG"));
    ASSERT_TRUE(StartMagnetic());
    NextUntil(4);
    QStringList started;
    wizard::SetShellRunner([&](const QString& command, const QString&, bool, bool) {
        started << command;
        return true;
    });
    bool helpShown = false;
    // The handler must be in place before Next, because the error dialog opens during that call;
    // it clicks Help while the dialog is being shown.
    dialogs_.onShow = [&](QDialog& dialog) {
        if (auto* event = qobject_cast<wizard::EventDialog*>(&dialog)) {
            helpShown = event->HelpButton() && !event->HelpButton()->isHidden();
            if (event->HelpButton()) {
                event->HelpButton()->click();
            }
        }
    };
    Next();
    EXPECT_EQ(Events("ERROR"), std::vector<int>{7});
    EXPECT_TRUE(helpShown);
    EXPECT_EQ(started, QStringList{"start http://help.kyvern.example/DuvoCard/magnetic.html"});
    EXPECT_EQ(Commands(), (std::vector<std::string>{"Pem;2", "Samss;P;h", "Sce", "Pem;0"}));
    EXPECT_TRUE(Closed());
}

TEST_F(WzMagnetic, NoReplyMeansNoEject) {
    ASSERT_TRUE(control_.Drop(1));
    ASSERT_TRUE(StartMagnetic());
    NextUntil(4);
    // The printer stays silent; its link goes away while the wizard waits for the answer.
    QTimer::singleShot(300, [&] { control_.CloseLinks(); });
    // The wait for the reply happens inside this call, so the timer has to be running already.
    Next();
    EXPECT_EQ(Events("ERROR"), std::vector<int>{7});
    // applyAction leaves before the eject, which needs a reply that was read and differs from OK.
    EXPECT_EQ(Count("Sce"), 0);
    EXPECT_TRUE(Closed());
}

TEST_F(WzMagnetic, ScreenshotsOfEveryPageBothDirections) {
    // The explicit empty list replaces the default printer name, so the selection page is included
    // and seven pages are shot.
    ShootEveryPage(
        7, [&] { return StartMagnetic({}) && (Choose("Duvo"), true); }, [&] { return frame_.get(); }, [&] { Next(); });
}

} // namespace
