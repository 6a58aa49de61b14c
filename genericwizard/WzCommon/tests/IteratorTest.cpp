/*
 * Runs three scripted pages under the page iterator and checks how completions, warnings and
 * errors raised inside an action move the wizard. The action runs on another thread, as the
 * blocking connections require, and startAction() returns after its signals have been handled, so
 * the tests can check the index right away. Questions and errors reach the iterator as signals; it
 * opens its dialogs through a replaced runner that answers at once, and a warning's answer goes
 * back to the page by resultWarning.
 */
#include "ConcreteWizardActionPageIterator.h"
#include "GuiSeams.h"
#include "WizardActionPage.h"
#include "WizardContext.h"

#include "GuiTestSupport.h"
#include "SampleResources.h"

#include <QDialog>
#include <QSignalSpy>

#include <functional>

namespace {

class PlainView : public QWidget, public wizard::IWizardActionPageUI {
public:
    QWidget* getWidget() override { return this; }
};

// A page whose action the test writes.
class ScriptedPage : public wizard::WizardActionPage {
public:
    // Neighbours are clamped at the ends: of three pages, page 0 has previous 0 and next 1, page 2
    // has previous 1 and next 2.
    ScriptedPage(ITransversalServicesProvider* services, WizardContext* context, int index, int count)
        : WizardActionPage(nullptr, services, nullptr, context, u"ScriptedPage") {
        view_ = new PlainView();
        pageIndex_ = index;
        previousIndex_ = index > 0 ? index - 1 : 0;
        nextIndex_ = index + 1 < count ? index + 1 : index;
        warningNumber_ = index;
        titleId_ = "70";
        // Called from the constructor, this runs ScriptedPage's own version and counts as the
        // first initialisation.
        initActionPage();
    }
    void initActionPage() override {
        ++initialisations;
        SetButtons(wizard::PageButtons::Step());
    }
    std::function<void(ScriptedPage&)> action;
    bool Warn(int id) { return AskWarning(id, 0); }
    int initialisations = 0;

protected:
    // Without a script the action does nothing and still reports success.
    bool applyAction() override {
        if (action) {
            action(*this);
        }
        return true;
    }
};

class Dialogs : public wizard::IDialogRunner {
public:
    int Exec(QDialog& dialog) override {
        ++shown;
        return answer(dialog);
    }
    std::function<int(QDialog&)> answer = [](QDialog&) { return static_cast<int>(QDialog::Rejected); };
    int shown = 0;
};

class WzIterator : public ::testing::Test {
protected:
    void SetUp() override {
        GuiApp();
        resources_ = frame_.MakeResources(nullptr, "en");
        ASSERT_TRUE(resources_->Initialize());
        services_ = std::make_unique<TransversalServicesProvider>(nullptr, resources_.get());
        ASSERT_TRUE(services_->Initialize());
        for (int i = 0; i < 3; ++i) {
            pages_[i] = new ScriptedPage(services_.get(), &context_, i, 3);
            entries_[i] = {pages_[i], pages_[i]};
        }
        iterator_ = std::make_unique<wizard::ConcreteWizardActionPageIterator>(&frame_, nullptr, services_.get(),
                                                                               &context_, entries_, 3);
        auto* it = iterator_.get();
        for (ScriptedPage* page : pages_) {
            // With the iterator as context object the lambda runs in the iterator's thread; a
            // signal emitted from another thread is queued, and the page doesn't wait for it.
            QObject::connect(page, &wizard::WizardActionPage::errorState, it,
                             [it](int e, int t, bool h, QString u, QString p) { it->onError(e, t, h, u, p); });
            // Blocking, so that the asking page stands still until the iterator has dealt with the
            // question. The signal must come from another thread: emitted on the iterator's own,
            // it would deadlock.
            QObject::connect(page, &wizard::WizardActionPage::warningState, it,
                             &wizard::ConcreteWizardActionPageIterator::onWarning, Qt::BlockingQueuedConnection);
            QObject::connect(page, &wizard::WizardActionPage::actionComplete, it,
                             &wizard::ConcreteWizardActionPageIterator::onActionCompleted);
            QObject::connect(page, &wizard::WizardActionPage::rollbackComplete, it,
                             &wizard::ConcreteWizardActionPageIterator::onRollbackCompleted);
            QObject::connect(it, &wizard::IWizardActionPageIterator::resultWarning, page,
                             &wizard::WizardActionPage::onResultWarning);
        }
        wizard::SetDialogRunner(&dialogs_);
    }
    void TearDown() override {
        // The runner is taken out first, as it points to a member of this fixture, and the
        // iterator goes before the pages its entries point to.
        wizard::SetDialogRunner(nullptr);
        iterator_.reset();
        for (ScriptedPage* page : pages_) {
            delete page;
        }
    }
    SampleFrame frame_;
    std::unique_ptr<ResourceManager> resources_;
    std::unique_ptr<TransversalServicesProvider> services_;
    WizardContext context_;
    ScriptedPage* pages_[3] = {};
    WizardPageEntry entries_[3];
    std::unique_ptr<wizard::ConcreteWizardActionPageIterator> iterator_;
    Dialogs dialogs_;
};

TEST_F(WzIterator, TwoCompletionsMoveTwoPages) {
    QSignalSpy next(iterator_.get(), &wizard::IWizardActionPageIterator::nextDone);
    pages_[0]->action = [](ScriptedPage& page) {
        page.emitActionComplete();
        page.emitActionComplete();
    };
    iterator_->startAction();
    EXPECT_EQ(iterator_->currentIndex(), 2);
    ASSERT_EQ(next.count(), 2);
    EXPECT_EQ(next[1][0].value<QWidget*>(), pages_[2]->getWidget());
    EXPECT_EQ(pages_[2]->initialisations, 2); // construction and arrival
}

TEST_F(WzIterator, WarningAnswersReachTheAskingPage) {
    for (const int answer : {int(QDialog::Accepted), int(QDialog::Rejected)}) {
        dialogs_.answer = [answer](QDialog&) { return answer; };
        // Starts as the opposite of the expected answer, so the action must really write it:
        // Accepted is 1 and starts at false, Rejected is 0 and starts at true.
        bool asked = !answer;
        // The action emits no completion, so the index stays 0 after either answer.
        pages_[0]->action = [&asked](ScriptedPage& page) { asked = page.Warn(9); };
        iterator_->startAction();
        EXPECT_EQ(asked, answer == QDialog::Accepted);
        EXPECT_EQ(iterator_->currentIndex(), 0);
    }
    EXPECT_EQ(dialogs_.shown, 2);
}

TEST_F(WzIterator, AnErrorEndsTheWizardAndNavigationWaitsForTheAction) {
    QSignalSpy exit(iterator_.get(), &wizard::IWizardActionPageIterator::exitWizard);
    bool reentered = false;
    pages_[0]->action = [&](ScriptedPage& page) {
        // Blocks the action until the iterator's thread has run the lambda, so both calls in it
        // are sure to arrive while the action is running.
        QMetaObject::invokeMethod(
            iterator_.get(),
            [&] {
                // A click that arrives while the action runs is refused.
                reentered = iterator_->isActionRunning();
                iterator_->startAction();
                iterator_->rollbackAction();
            },
            Qt::BlockingQueuedConnection);
        page.emitErrorState(6, 3, true, QString(), QString());
    };
    iterator_->startAction();
    EXPECT_TRUE(reentered);
    EXPECT_EQ(dialogs_.shown, 1);
    EXPECT_EQ(exit.count(), 1);
    EXPECT_EQ(iterator_->currentIndex(), 0);
}

} // namespace
