#pragma once
// What every page of a wizard does unless it says otherwise: the navigation flags with stateChanged(), the
// action run as a thread-pool task behind the wait dialog while the GUI thread waits in a local event loop,
// the abort question, the rollback, and the warning exchange with the iterator.
#include "IWizardActionPage.h"
#include "IWizardActionPageUI.h"

#include <QString>

#include <atomic>

class ITransversalServicesProvider;
class QWidget;
struct WizardContext;

namespace wizard {

class ILogger;

// What the frame's buttons are on a page: which are enabled and which hidden. The presets name the usual
// pages; the modifiers change one button of a preset.
struct PageButtons {
    bool nextEnabled = true;
    bool previousEnabled = true;
    bool abortEnabled = true;
    bool nextHidden = false;
    bool previousHidden = false;
    bool abortHidden = false;
    bool helpHidden = true;

    // A page within the run: Next, Previous and Cancel; no help.
    static constexpr PageButtons Step() { return PageButtons{}; }
    // The first page: Next and Cancel. After a printer-selection page, Previous leads back to it.
    static constexpr PageButtons First(bool afterSelection = false) {
        PageButtons b;
        b.previousEnabled = afterSelection;
        b.previousHidden = !afterSelection;
        return b;
    }
    // The last page: Next alone (the frame shows it as Finish).
    static constexpr PageButtons Last() {
        PageButtons b;
        b.previousEnabled = false;
        b.previousHidden = true;
        b.abortEnabled = false;
        b.abortHidden = true;
        return b;
    }
    // A closing page that can still go back: Next and Previous, no Cancel.
    static constexpr PageButtons Closing() {
        PageButtons b;
        b.abortEnabled = false;
        b.abortHidden = true;
        return b;
    }
    constexpr PageButtons WithHelp() const {
        PageButtons b = *this;
        b.helpHidden = false;
        return b;
    }
    constexpr PageButtons NextEnabled(bool enabled) const {
        PageButtons b = *this;
        b.nextEnabled = enabled;
        return b;
    }
};

class WizardActionPage : public IWizardActionPage, public IWizardActionPageUI {
    Q_OBJECT
public:
    // parent: the frame. className names the page in its log lines ("Page1K").
    WizardActionPage(QWidget* parent, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context,
                     const char16_t* className);
    ~WizardActionPage() override;

    void initActionPage() override;
    void startAction() override;
    void abortAction() override;
    void rollbackAction() override;
    QString getUrlHelpID() const override { return helpId_; }
    void emitWarningState(int errorID, int printerType, const QString& button1ID, const QString& button2ID,
                          bool isHelpHidden, const QString& urlHelpID, const QString& parameter) override;
    void emitInfoState(int errorID, int printerType, bool isHelpHidden, const QString& urlHelpID,
                       const QString& parameter) override;
    void emitErrorState(int errorID, int printerType, bool isHelpHidden, const QString& urlHelpID,
                        const QString& parameter) override;
    void emitActionComplete() override;
    bool isNextEnabled() const override { return flags_[kNextEnabled]; }
    bool isNextHidden() const override { return flags_[kNextHidden]; }
    bool isPreviousEnabled() const override { return flags_[kPreviousEnabled]; }
    bool isPreviousHidden() const override { return flags_[kPreviousHidden]; }
    bool isAbortEnabled() const override { return flags_[kAbortEnabled]; }
    bool isAbortHidden() const override { return flags_[kAbortHidden]; }
    bool isHelpHidden() const override { return flags_[kHelpHidden]; }
    void setNextEnabled(bool on) override { SetFlag(kNextEnabled, on); }
    void setPreviousEnabled(bool on) override { SetFlag(kPreviousEnabled, on); }
    void setAbortEnabled(bool on) override { SetFlag(kAbortEnabled, on); }
    void setNextHidden(bool on) override { SetFlag(kNextHidden, on); }
    void setPreviousHidden(bool on) override { SetFlag(kPreviousHidden, on); }
    void setAbortHidden(bool on) override { SetFlag(kAbortHidden, on); }
    void setHelpHidden(bool on) override { SetFlag(kHelpHidden, on); }
    int getPageIndex() const override { return pageIndex_; }
    int getNextPageIndex() const override { return nextIndex_; }
    int getPreviousPageIndex() const override { return previousIndex_; }
    QString getTitleID() const override { return titleId_; }
    bool isActionRunning() const override { return actionRunning_; }

    // The page's view (IWizardActionPageUI): forwards to the view the page owns.
    QWidget* getWidget() override;

    // Undoes the page before Previous moves on; emits rollbackComplete().
    virtual void onRollbackAction();

    // The warning number this page puts into warningState and accepts in onResultWarning.
    int warningNumber() const { return warningNumber_; }
    bool lastWarningAnswer() const { return retry_; }

signals:
    void errorState(int errorID, int printerType, bool isHelpHidden, QString urlHelpID, QString parameter);
    void infoState(int errorID, int printerType, bool isHelpHidden, QString urlHelpID, QString parameter);
    void warningState(int errorID, int pageID, int printerType, QString button1ID, QString button2ID, bool isHelpHidden,
                      QString urlHelpID, QString parameter);
    void actionComplete();
    void rollbackComplete();
    void abortComplete();
    void stateChanged();
    void exitWizard();
    void translateUI();

public slots:
    void onResultWarning(bool result, int pageID);

protected:
    // The page's work, on a thread-pool task; reports by the page's signals. The result is not used.
    virtual bool applyAction() { return true; }
    // Sets the frame's buttons as the page wants them.
    void SetButtons(const PageButtons& buttons);
    // The warning exchange (from the page's task only): emits warningState with the page's warning number
    // and returns the user's answer (true: retry).
    bool AskWarning(int errorID, int printerType);
    // Logs "[DEBUG  ] [<class>] [<operation>] <tag>{<class>::<operation>}"; tag may be empty.
    void LogStep(const char16_t* operation, const QString& tag = QString());
    QString Text(const QString& id) const;

    enum Flag {
        kNextEnabled,
        kPreviousEnabled,
        kAbortEnabled,
        kNextHidden,
        kPreviousHidden,
        kAbortHidden,
        kHelpHidden,
        kFlagCount
    };
    void SetFlag(Flag flag, bool on);

    QWidget* parent_;
    ILogger* logger_;
    ITransversalServicesProvider* services_;
    IWizardActionPageUI* view_ = nullptr; // owned; the view's widget is deleted with the page
    WizardContext* context_;
    bool flags_[kFlagCount] = {};
    std::atomic<bool> retry_{false};
    int pageIndex_ = 0;
    int previousIndex_ = 0;
    int nextIndex_ = 0;
    QString titleId_;
    QString helpId_;
    int warningNumber_ = 0;
    const char16_t* className_;
    bool actionRunning_ = false;
};

} // namespace wizard
