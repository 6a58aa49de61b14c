/*
 * Runs a page's work off the GUI thread and reports its progress and state by signals. startAction
 * hands applyAction to the thread pool, shows the wait dialog and spins a local event loop until
 * the task ends, so the window keeps repainting and signals queued to the GUI thread are still
 * delivered. During that time AskWarning, on the task's thread, and onResultWarning exchange the
 * user's answer through the atomic retry_. The flag setters all end in SetFlag, which tells
 * listeners to read the flags again.
 */
#include "WizardActionPage.h"

#include "GuiSeams.h"
#include "ILogger.h"
#include "IResourceManager.h"
#include "ITransversalServicesProvider.h"
#include "IWaitDialogHelperManager.h"

#include <QEventLoop>
#include <QFutureWatcher>
#include <QWidget>
#include <QtConcurrent>

namespace wizard {

WizardActionPage::WizardActionPage(QWidget* parent, ITransversalServicesProvider* services, ILogger* logger,
                                   WizardContext* context, const char16_t* className)
    : IWizardActionPage(nullptr), parent_(parent), logger_(logger), services_(services), context_(context),
      className_(className) {}

// The page owns its view and deletes it here; a page that never set one has nothing to delete.
WizardActionPage::~WizardActionPage() {
    if (view_) {
        delete view_;
    }
}

QWidget* WizardActionPage::getWidget() {
    return view_ ? view_->getWidget() : nullptr;
}

void WizardActionPage::LogStep(const char16_t* operation, const QString& tag) {
    if (!logger_) {
        return;
    }
    // For class name Page1K, operation abortAction and tag [abort], the line ends in "[abort]
    // {wizard::Page1K::abortAction}". The space belongs to the tag, so an empty tag leaves no gap.
    const std::u16string name = std::u16string(u"wizard::") + className_ + u"::" + operation;
    const std::u16string step = tag.isEmpty() ? std::u16string() : tag.toStdU16String() + u" ";
    logger_->Log(u"[%s] [%s] [%s] %s{%s}", kLevelDebug, className_, operation, step, name);
}

QString WizardActionPage::Text(const QString& id) const {
    IResourceManager* resources = services_ ? services_->GetResourceManager() : nullptr;
    return resources ? resources->GetText(IResourceManager::kText, id) : QString();
}

// Emits even when the value is unchanged. SetButtons therefore causes seven signals, and a
// listener sees the half-updated sets in between.
void WizardActionPage::SetFlag(Flag flag, bool on) {
    flags_[flag] = on;
    emit stateChanged();
}

void WizardActionPage::SetButtons(const PageButtons& buttons) {
    setNextEnabled(buttons.nextEnabled);
    setPreviousEnabled(buttons.previousEnabled);
    setAbortEnabled(buttons.abortEnabled);
    setNextHidden(buttons.nextHidden);
    setPreviousHidden(buttons.previousHidden);
    setAbortHidden(buttons.abortHidden);
    setHelpHidden(buttons.helpHidden);
}

void WizardActionPage::initActionPage() {
    LogStep(u"initActionPage");
}

void WizardActionPage::startAction() {
    LogStep(u"startAction");
    // The local event loop below still delivers user input, so this method can be entered again
    // before the first call returns; the second call must not start another task.
    if (actionRunning_) {
        return;
    }
    actionRunning_ = true;
    auto* wait =
        services_ ? static_cast<IWaitDialogHelperManager*>(services_->GetService(kWaitDialogServiceName)) : nullptr;
    if (wait) {
        wait->ResetShowDelay();
        wait->SetTitle(Text("7"));
        wait->SetText(Text("20"));
    }
    QEventLoop loop;
    QFutureWatcher<bool> watcher;
    // Connected before setFuture, so that the finish of a very short task is not missed.
    connect(&watcher, &QFutureWatcher<bool>::finished, &loop, &QEventLoop::quit);
    QFuture<bool> task = QtConcurrent::run([this] { return applyAction(); });
    watcher.setFuture(task);
    if (wait) {
        wait->Show();
    }
    // Entering the loop after the finish has already been handled would wait for a quit that never
    // comes. A task that ends just after this test still quits the loop, since its finish event is
    // delivered by the loop itself.
    if (!watcher.isFinished()) {
        loop.exec();
    }
    if (wait) {
        wait->Hide();
    }
    // The loop can also end early, for instance when the application quits. The task uses this
    // page, so it must be over before the method returns.
    task.waitForFinished();
    // Cleared before the signal, so that listeners asking isActionRunning get false.
    actionRunning_ = false;
    emit stateChanged();
}

void WizardActionPage::abortAction() {
    LogStep(u"abortAction");
    if (MessageBoxes().AskQuestion(Text("7"), Text("8"), Text("9"), Text("10"))) {
        LogStep(u"abortAction", "[abort]");
        emit abortComplete();
    }
}

void WizardActionPage::rollbackAction() {
    onRollbackAction();
}

// An override has to emit rollbackComplete itself or call this version, as rollbackAction does
// nothing more.
void WizardActionPage::onRollbackAction() {
    emit rollbackComplete();
}

void WizardActionPage::emitWarningState(int errorID, int printerType, const QString& button1ID,
                                        const QString& button2ID, bool isHelpHidden, const QString& urlHelpID,
                                        const QString& parameter) {
    emit warningState(errorID, warningNumber_, printerType, button1ID, button2ID, isHelpHidden, urlHelpID, parameter);
}

void WizardActionPage::emitInfoState(int errorID, int printerType, bool isHelpHidden, const QString& urlHelpID,
                                     const QString& parameter) {
    emit infoState(errorID, printerType, isHelpHidden, urlHelpID, parameter);
}

void WizardActionPage::emitErrorState(int errorID, int printerType, bool isHelpHidden, const QString& urlHelpID,
                                      const QString& parameter) {
    emit errorState(errorID, printerType, isHelpHidden, urlHelpID, parameter);
}

void WizardActionPage::emitActionComplete() {
    emit actionComplete();
}

void WizardActionPage::onResultWarning(bool result, int pageID) {
    // Answers carrying another page's number are ignored, so retry_ keeps its value.
    if (pageID == warningNumber_) {
        retry_ = result;
    }
}

// The answer must arrive before the emission returns, so the receiver has to be connected directly
// or by a blocking connection. With no answer the result is false, meaning no retry.
bool WizardActionPage::AskWarning(int errorID, int printerType) {
    retry_ = false;
    emitWarningState(errorID, printerType, QString(), QString(), true, QString(), QString());
    return retry_;
}

} // namespace wizard
