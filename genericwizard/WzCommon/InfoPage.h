/*
 * Holds the button set given at construction, applies it whenever the page is initialised, and
 * answers the start of the action with completion straight away, after an optional log entry.
 */
#pragma once
// A page without printer work (information and closing pages): Next completes it at once.
#include "PrinterPage.h"

namespace wizard {

class InfoPage : public PrinterPage {
    Q_OBJECT
public:
    InfoPage(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context,
             const char16_t* className, int number, int lastNumber, const QString& titleId, const QString& helpId,
             PageButtons buttons, bool logsStart = true)
        : PrinterPage(frame, services, logger, context, className, number, lastNumber, titleId, helpId),
          buttons_(buttons), logsStart_(logsStart) {}

    void initActionPage() override {
        // The base initialisation runs first so that the page's own button set is applied last.
        WizardActionPage::initActionPage();
        SetButtons(buttons_);
    }
    void startAction() override {
        if (logsStart_) {
            LogStep(u"startAction");
        }
        emitActionComplete();
    }

protected:
    PageButtons buttons_;
    bool logsStart_;
};

} // namespace wizard
