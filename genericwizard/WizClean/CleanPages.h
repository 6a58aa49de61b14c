#pragma once
// The four pages of the printer cleaning: the preparation page checks the printer (after its driver type's
// forced-entry commands), the cleaning page runs the cleaning card, then an information and a closing page.
#include "CleaningFamilyPage.h"
#include "InfoPage.h"
#include "PageWebView.h"
#include "WizardTextIds.h"

#include <cstdint>

namespace wizard {

// The identifiers of this wizard's own texts in Messages/Msg_xx.xml: its steps' titles and help pages.
namespace text {

constexpr const char* kHelpCounters = "51";     // counters.html
constexpr const char* kStepPrepare = "71";      // "Prepare the printer"
constexpr const char* kStepCleaningCard = "72"; // "Cleaning card"
constexpr const char* kStepInformation = "73";  // "Information"
constexpr const char* kStepEnd = "74";          // "End of cleaning"

} // namespace text

// Whether the raw status shows the printer ready for a cleaning card: ribbon out and cover closed, and no card
// in the printer (S[4] & 0x3F clear; with the S[17] bit 0x20 set, S[19] bit 0x80 set and S[4] & 0x1F clear).
bool ReadyForCleaning(const uint8_t* status);

// The cleaning command for an "Rfv" reply: "Scp" below firmware 1215, "Scp;Adhesive card" from 1215 on.
const char* CleaningCommandFor(const std::string& firmwareReply);

class Page1UI : public PageWebView {
    Q_OBJECT
public:
    Page1UI(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context,
            int documentId)
        : PageWebView(frame, services, logger, context, documentId) {}
};

class Page2UI : public PageWebView {
    Q_OBJECT
public:
    Page2UI(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context,
            int documentId)
        : PageWebView(frame, services, logger, context, documentId) {}
};

class Page3UI : public PageWebView {
    Q_OBJECT
public:
    Page3UI(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context,
            int documentId)
        : PageWebView(frame, services, logger, context, documentId) {}
};

class Page4UI : public PageWebView {
    Q_OBJECT
public:
    Page4UI(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context,
            int documentId)
        : PageWebView(frame, services, logger, context, documentId) {}
};

class Page1K : public CleaningFamilyPage {
    Q_OBJECT
public:
    Page1K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context);
    void initActionPage() override;
    // The forced-entry commands (when switched on) and the status test on an open layer. 0 pass, 1 fail (error
    // raised, the layer released and emptied; or warning declined, the layer kept open), 2 retry.
    int checkRibbonDuvo(std::unique_ptr<IMCommLayer>& layer);

protected:
    bool applyAction() override;
};

class Page2K : public CleaningFamilyPage {
    Q_OBJECT
public:
    Page2K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context);
    void initActionPage() override;
    // One cleaning attempt on a layer of its own: 0 cleaned, 1 failed or declined, 2 retry.
    int retryCleaning();

protected:
    bool applyAction() override;
};

// Pages without printer work: Next moves on at once.
class Page3K : public InfoPage {
    Q_OBJECT
public:
    Page3K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context);
};

class Page4K : public InfoPage {
    Q_OBJECT
public:
    Page4K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context);
};

} // namespace wizard
