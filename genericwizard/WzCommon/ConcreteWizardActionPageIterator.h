/*
 * Declares an iterator that keeps one index into a caller-owned page array, and the factory that
 * returns it through its interface. Control arrives from two sides: the frame uses the overrides
 * to query its buttons and to start, roll back or abort, while the public slots take in what pages
 * report. The three event slots have ShowEvent to share, whose parameters cover what each of them
 * can supply.
 */
#pragma once
// Walks the page array: forwards the frame's buttons to the current page, moves on when a page completes or
// rolls back, and shows the event dialogs of the pages' errors, warnings and notices. GUI thread only.
#include "IWizardActionPageIterator.h"
#include "WizardPageEntry.h"

#include <memory>

class ITransversalServicesProvider;
class QStackedWidget;
struct WizardContext;

namespace wizard {

class EventDialog;
class ILogger;
class IWizardFrame;

class ConcreteWizardActionPageIterator : public IWizardActionPageIterator {
    Q_OBJECT
public:
    // pages (count entries) is not owned.
    ConcreteWizardActionPageIterator(IWizardFrame* frame, ILogger* logger, ITransversalServicesProvider* services,
                                     WizardContext* context, WizardPageEntry* pages, int count);

    bool isPreviousEnabled() const override;
    bool isPreviousHidden() const override;
    void rollbackAction() override;
    bool isNextEnabled() const override;
    bool isNextHidden() const override;
    void startAction() override;
    bool isAbortEnabled() const override;
    bool isAbortHidden() const override;
    void abortAction() override;
    bool isHelpHidden() const override;
    QString getUrlHelpID() const override;
    bool isActionRunning() const override;

    int currentIndex() const { return current_; }
    // The dialog being shown (null otherwise), for checks.
    EventDialog* currentDialog() const { return dialog_; }

public slots:
    // The trailing defaults let a caller give the error ID alone: onError(12) means printer type
    // 0, Help hidden and empty strings.
    void onError(int errorID, int printerType = 0, bool isHelpHidden = true, QString urlHelp = QString(),
                 QString parameter = QString());
    // Only warnings carry two button IDs, because only the warning dialog has two buttons. pageID
    // has no default and must be given.
    void onWarning(int errorID, int pageID, int printerType = 0, QString button1ID = QString(),
                   QString button2ID = QString(), bool isHelpHidden = true, QString urlHelp = QString(),
                   QString parameter = QString());
    void onInfo(int errorID, int printerType = 0, bool isHelpHidden = true, QString urlHelp = QString(),
                QString parameter = QString());
    void onActionCompleted();
    void onRollbackCompleted();
    void onAbortCompleted();

private:
    IWizardActionPage* Current() const;
    int ShowEvent(const char* kind, int errorID, int printerType, bool isHelpHidden, const QString& urlHelp,
                  const QString& parameter, const QString& button1ID, const QString& button2ID);

    IWizardFrame* frame_;
    ILogger* logger_;
    ITransversalServicesProvider* services_;
    WizardContext* context_;
    int count_;
    int current_ = 0;
    // Points into the caller's array, which must outlive the iterator. Valid indexes run from 0 to
    // count_ - 1, so 5 entries give 0 to 4.
    WizardPageEntry* pages_;
    EventDialog* dialog_ = nullptr;
};

struct FactoryWizardActionPageIterator {
    // The stacked widget is a parameter here only; the iterator's constructor does not receive it.
    static std::unique_ptr<IWizardActionPageIterator> Build(IWizardFrame* frame, QStackedWidget* stack, ILogger* logger,
                                                            ITransversalServicesProvider* services,
                                                            WizardContext* context, WizardPageEntry* pages, int count);
};

} // namespace wizard
