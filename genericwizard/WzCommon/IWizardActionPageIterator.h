#pragma once
// What the frame calls of the page list: each operation goes to the current page.
#include <QObject>
#include <QString>

class QWidget;

namespace wizard {

class IWizardActionPageIterator : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isPreviousEnabled() const = 0;
    virtual bool isPreviousHidden() const = 0;
    virtual void rollbackAction() = 0;
    virtual bool isNextEnabled() const = 0;
    virtual bool isNextHidden() const = 0;
    virtual void startAction() = 0;
    virtual bool isAbortEnabled() const = 0;
    virtual bool isAbortHidden() const = 0;
    virtual void abortAction() = 0;
    virtual bool isHelpHidden() const = 0;
    virtual QString getUrlHelpID() const = 0;
    // True while a page's action runs.
    virtual bool isActionRunning() const = 0;

signals:
    void exitWizard();
    void nextDone(QWidget* view);
    void previousDone(QWidget* view);
    void abortDone();
    void helpDone();
    void resultWarning(bool result, int pageID);
};

} // namespace wizard
