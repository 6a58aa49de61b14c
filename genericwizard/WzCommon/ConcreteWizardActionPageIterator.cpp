/*
 * Steps through a wizard's array of pages and shows the messages they raise. The frame's questions
 * about buttons and help, and its commands, go to the page at current_. When a page reports
 * completion, the index moves and a signal hands over the widget to show. Errors, warnings and
 * notes all pass through ShowEvent, which runs one modal dialog and keeps the wait dialog out of
 * its way; the handlers differ in what they emit afterwards.
 */
#include "ConcreteWizardActionPageIterator.h"

#include "EventDialog.h"
#include "GuiSeams.h"
#include "IResourceManager.h"
#include "ITransversalServicesProvider.h"
#include "IWaitDialogHelperManager.h"
#include "IWizardActionPage.h"
#include "IWizardActionPageUI.h"

#include <memory>
#include <new>

namespace wizard {

// The page array is kept by pointer and not copied, so it must outlive the iterator, and count
// must match its length.
ConcreteWizardActionPageIterator::ConcreteWizardActionPageIterator(IWizardFrame* frame, ILogger* logger,
                                                                   ITransversalServicesProvider* services,
                                                                   WizardContext* context, WizardPageEntry* pages,
                                                                   int count)
    : frame_(frame), logger_(logger), services_(services), context_(context), count_(count), pages_(pages) {}

// Null when the index is outside the array or the entry has no page. The forwarding methods below
// use the result directly, so they need current_ to stand on a filled entry.
IWizardActionPage* ConcreteWizardActionPageIterator::Current() const {
    return current_ >= 0 && current_ < count_ ? pages_[current_].page : nullptr;
}

bool ConcreteWizardActionPageIterator::isPreviousEnabled() const {
    return Current()->isPreviousEnabled();
}
bool ConcreteWizardActionPageIterator::isPreviousHidden() const {
    return Current()->isPreviousHidden();
}
bool ConcreteWizardActionPageIterator::isNextEnabled() const {
    return Current()->isNextEnabled();
}
bool ConcreteWizardActionPageIterator::isNextHidden() const {
    return Current()->isNextHidden();
}
bool ConcreteWizardActionPageIterator::isAbortEnabled() const {
    return Current()->isAbortEnabled();
}
bool ConcreteWizardActionPageIterator::isAbortHidden() const {
    return Current()->isAbortHidden();
}
bool ConcreteWizardActionPageIterator::isHelpHidden() const {
    return Current()->isHelpHidden();
}
QString ConcreteWizardActionPageIterator::getUrlHelpID() const {
    return Current()->getUrlHelpID();
}
// A page that completed moves the list on while its task may still be ending: any page's work counts.
bool ConcreteWizardActionPageIterator::isActionRunning() const {
    for (int i = 0; i < count_; ++i) {
        // Entries without a page are passed over.
        if (pages_[i].page && pages_[i].page->isActionRunning()) {
            return true;
        }
    }
    return false;
}

// While an action runs, a click that came before the wait dialog covered the window is refused.
void ConcreteWizardActionPageIterator::rollbackAction() {
    if (!isActionRunning()) {
        Current()->rollbackAction();
    }
}

void ConcreteWizardActionPageIterator::startAction() {
    if (!isActionRunning()) {
        Current()->startAction();
    }
}

// The same guard applies to aborting: a request made during a running action is dropped, not
// queued, and does not interrupt the work.
void ConcreteWizardActionPageIterator::abortAction() {
    if (!isActionRunning()) {
        Current()->abortAction();
    }
}

void ConcreteWizardActionPageIterator::onActionCompleted() {
    // The finished page chooses its successor, so it is asked before current_ changes; from then
    // on Current() is the new page. Directly connected slots of nextDone have run before
    // initActionPage starts the page's own work. The index returned must name an entry with a
    // view.
    current_ = Current()->getNextPageIndex();
    emit nextDone(pages_[current_].view->getWidget());
    Current()->initActionPage();
}

void ConcreteWizardActionPageIterator::onRollbackCompleted() {
    // Going back only shows the earlier page again: unlike the forward step, it does not call
    // initActionPage.
    current_ = Current()->getPreviousPageIndex();
    emit previousDone(pages_[current_].view->getWidget());
}

void ConcreteWizardActionPageIterator::onAbortCompleted() {
    emit abortDone();
}

int ConcreteWizardActionPageIterator::ShowEvent(const char* kind, int errorID, int printerType, bool isHelpHidden,
                                                const QString& urlHelp, const QString& parameter,
                                                const QString& button1ID, const QString& button2ID) {
    auto* wait =
        services_ ? static_cast<IWaitDialogHelperManager*>(services_->GetService(kWaitDialogServiceName)) : nullptr;
    IResourceManager* resources = services_ ? services_->GetResourceManager() : nullptr;
    // The wait dialog's delay, title and text are reset even when it is not on the screen. Without
    // services or resources this is skipped and the message is still shown.
    if (wait && resources) {
        wait->ResetShowDelay();
        wait->SetTitle(resources->GetText(IResourceManager::kText, "7"));
        wait->SetText(resources->GetText(IResourceManager::kText, "20"));
    }
    std::unique_ptr<EventDialog> dialog(new EventDialog(frame_, kind, logger_, services_, context_, errorID,
                                                        printerType, isHelpHidden, urlHelp, parameter));
    // An empty ID leaves the button with the dialog's own text.
    if (!button1ID.isEmpty()) {
        dialog->SetContinueButtonText(button1ID);
    }
    if (!button2ID.isEmpty()) {
        dialog->SetReturnButtonText(button2ID);
    }
    // The state is remembered before hiding, so that Show is called afterwards only for a wait
    // dialog that was up when the message came.
    const bool hideWait = wait && wait->IsShown();
    if (hideWait) {
        wait->Hide();
    }
    // dialog_ points at the message only while Exec runs. It is cleared before the unique_ptr
    // destroys the dialog on return, so it never dangles.
    dialog_ = dialog.get();
    const int result = DialogRunner().Exec(*dialog);
    dialog_ = nullptr;
    if (hideWait) {
        wait->Show();
    }
    return result;
}

void ConcreteWizardActionPageIterator::onError(int errorID, int printerType, bool isHelpHidden, QString urlHelp,
                                               QString parameter) {
    // Exec's result is ignored: however the error box is closed, the wizard is told to exit, and
    // only after the box has gone.
    ShowEvent(EventDialog::kError, errorID, printerType, isHelpHidden, urlHelp, parameter, QString(), QString());
    emit exitWizard();
}

void ConcreteWizardActionPageIterator::onWarning(int errorID, int pageID, int printerType, QString button1ID,
                                                 QString button2ID, bool isHelpHidden, QString urlHelp,
                                                 QString parameter) {
    const int result =
        ShowEvent(EventDialog::kWarning, errorID, printerType, isHelpHidden, urlHelp, parameter, button1ID, button2ID);
    // Closing the box in any way other than accepting it counts as a refusal. pageID is handed
    // back unchanged, so that receivers can tell which page asked.
    emit resultWarning(result == QDialog::Accepted, pageID);
}

void ConcreteWizardActionPageIterator::onInfo(int errorID, int printerType, bool isHelpHidden, QString urlHelp,
                                              QString parameter) {
    ShowEvent(EventDialog::kInfo, errorID, printerType, isHelpHidden, urlHelp, parameter, QString(), QString());
}

std::unique_ptr<IWizardActionPageIterator>
FactoryWizardActionPageIterator::Build(IWizardFrame* frame, QStackedWidget*, ILogger* logger,
                                       ITransversalServicesProvider* services, WizardContext* context,
                                       WizardPageEntry* pages, int count) {
    // Because of the nothrow form, a failed allocation gives an empty pointer instead of an
    // exception, so the caller must test the result. The stacked widget argument is not used.
    return std::unique_ptr<IWizardActionPageIterator>(
        new (std::nothrow) ConcreteWizardActionPageIterator(frame, logger, services, context, pages, count));
}

} // namespace wizard
