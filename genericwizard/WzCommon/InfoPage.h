#pragma once
// A page without printer work (information and closing pages): Next completes it at once.
#include "PrinterPage.h"

namespace wizard {

class InfoPage : public PrinterPage {
    Q_OBJECT
public:
    // The seven navigation flags in the order of SetFlags.
    struct Flags {
        bool nextEnabled, previousEnabled, abortEnabled, nextHidden, previousHidden, abortHidden, helpHidden;
    };
    InfoPage(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context,
             const char16_t* className, int number, int lastNumber, const QString& titleId, const QString& helpId,
             Flags flags, bool logsStart = true)
        : PrinterPage(frame, services, logger, context, className, number, lastNumber, titleId, helpId),
          pageFlags_(flags), logsStart_(logsStart) {}

    void initActionPage() override {
        WizardActionPage::initActionPage();
        SetFlags(pageFlags_.nextEnabled, pageFlags_.previousEnabled, pageFlags_.abortEnabled, pageFlags_.nextHidden,
                 pageFlags_.previousHidden, pageFlags_.abortHidden, pageFlags_.helpHidden);
    }
    void startAction() override {
        if (logsStart_) {
            LogStep(u"startAction");
        }
        emitActionComplete();
    }

protected:
    Flags pageFlags_;
    bool logsStart_;
};

} // namespace wizard
