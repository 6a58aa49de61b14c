#pragma once
// The contract of a wizard page's logic: navigation flags, the action Next starts (run off the GUI thread),
// the abort question, the rollback Previous asks for, and the page's place in the list.
#include <QObject>
#include <QString>

namespace wizard {

class IWizardActionPage : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void initActionPage() = 0;
    virtual void startAction() = 0;
    virtual void abortAction() = 0;
    virtual void rollbackAction() = 0;
    virtual QString getUrlHelpID() const = 0;
    virtual void emitWarningState(int errorID, int printerType, const QString& button1ID, const QString& button2ID,
                                  bool isHelpHidden, const QString& urlHelpID, const QString& parameter) = 0;
    virtual void emitInfoState(int errorID, int printerType, bool isHelpHidden, const QString& urlHelpID,
                               const QString& parameter) = 0;
    virtual void emitErrorState(int errorID, int printerType, bool isHelpHidden, const QString& urlHelpID,
                                const QString& parameter) = 0;
    virtual void emitActionComplete() = 0;
    virtual bool isNextEnabled() const = 0;
    virtual bool isNextHidden() const = 0;
    virtual bool isPreviousEnabled() const = 0;
    virtual bool isPreviousHidden() const = 0;
    virtual bool isAbortEnabled() const = 0;
    virtual bool isAbortHidden() const = 0;
    virtual bool isHelpHidden() const = 0;
    virtual void setNextEnabled(bool on) = 0;
    virtual void setPreviousEnabled(bool on) = 0;
    virtual void setAbortEnabled(bool on) = 0;
    virtual void setNextHidden(bool on) = 0;
    virtual void setPreviousHidden(bool on) = 0;
    virtual void setAbortHidden(bool on) = 0;
    virtual void setHelpHidden(bool on) = 0;
    virtual int getPageIndex() const = 0;
    virtual int getNextPageIndex() const = 0;
    virtual int getPreviousPageIndex() const = 0;
    virtual QString getTitleID() const = 0;
    // True while the page's action runs (navigation is refused meanwhile).
    virtual bool isActionRunning() const = 0;
};

} // namespace wizard
