#pragma once
// Builds a wizard's page array for WAPIteratorBuilder::Build: logs the array and every page, connects each
// page's stateChanged() to the frame's refresh() and exitWizard() to its quit(), and adds each view to the page
// stack in order. A page beyond the array's size (a page count in the wizard's main.cpp that is too small) is
// deleted and stops the wizard's start: Release then writes what did not fit and gives no array.
#include "WizardPageEntry.h"

#include <QString>

#include <memory>

class QStackedWidget;

namespace wizard {

class ILogger;
class MainWizardFrameUI;
class WizardActionPage;

class PageList {
public:
    // Allocates the array of pageCount entries (null when that fails; Add then deletes what it gets).
    PageList(MainWizardFrameUI* frame, QStackedWidget* stack, ILogger* logger, int pageCount);
    // number: the page's number in its log line ("NEW Page3").
    void Add(WizardActionPage* page, int number);
    // The array, owned by the caller from now on; null when it could not be allocated or a page did not fit
    // (the fault then written to stderr, "<program>: page <number> (<class>) ...", and to the log).
    std::unique_ptr<WizardPageEntry[]> Release();

private:
    MainWizardFrameUI* frame_;
    QStackedWidget* stack_;
    ILogger* logger_;
    std::unique_ptr<WizardPageEntry[]> pages_;
    int count_;
    int index_ = 0;
    QString refused_; // the first page that did not fit, as "page 5 (Page5K)"
};

} // namespace wizard
