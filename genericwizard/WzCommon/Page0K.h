#pragma once
// The printer-selection page: Next asks the centre service whether it serves the chosen printer, which picks
// the communication layer of the later pages.
#include "WizardActionPage.h"

namespace wizard {

class MainWizardFrameUI;
class Page0UI;

class Page0K : public WizardActionPage {
    Q_OBJECT
public:
    Page0K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context);

    void initActionPage() override;
    Page0UI* View() const;

public slots:
    void onSelectedPrinter(bool state);

protected:
    bool applyAction() override;
};

} // namespace wizard
