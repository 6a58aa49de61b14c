#pragma once
// The three pages of the laminator cleaning: the preparation page checks that a laminator is fitted and ready
// (cover closed, no film), the cleaning page runs the laminator's cleaning card, then a closing page.
#include "CleaningFamilyPage.h"
#include "InfoPage.h"
#include "PageWebView.h"
#include "WizardTextIds.h"

#include <cstdint>

namespace wizard {

// The identifiers of this wizard's own texts in Messages/Msg_xx.xml: its steps' titles and help pages.
namespace text {

constexpr const char* kStepPrepare = "71";      // "Prepare the laminator"
constexpr const char* kStepCleaningCard = "72"; // "Laminator cleaning card"
constexpr const char* kStepEnd = "73";          // "End of cleaning"

} // namespace text

// Whether the raw status shows a laminator (S[17] bit 0x08).
bool LaminatorPresent(const uint8_t* status);
// Whether the laminator is ready for cleaning: cover closed (S[22] bit 0x40 clear), no film (S[22] bit 0x80
// set) and S[21] bit 0x10 clear.
bool LaminatorReadyForCleaning(const uint8_t* status);

class Page1UI : public PageWebView {
    Q_OBJECT
public:
    using PageWebView::PageWebView;
};

class Page2UI : public PageWebView {
    Q_OBJECT
public:
    using PageWebView::PageWebView;
};

class Page3UI : public PageWebView {
    Q_OBJECT
public:
    using PageWebView::PageWebView;
};

class Page1K : public CleaningFamilyPage {
    Q_OBJECT
public:
    Page1K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context);
    void initActionPage() override;
    // The laminator's readiness on an open layer: 0 pass, 1 fail (status unread: error raised, the layer
    // released and emptied; or warning declined, the layer kept open), 2 retry.
    int checkFilmDuvo(std::unique_ptr<IMCommLayer>& layer);

protected:
    bool applyAction() override;
};

class Page2K : public CleaningFamilyPage {
    Q_OBJECT
public:
    Page2K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context);
    void initActionPage() override;
    // One laminator cleaning attempt on a layer of its own: 0 cleaned, 1 failed or declined, 2 retry.
    int retryCleaning();

protected:
    bool applyAction() override;
};

// The closing page: no printer work.
class Page3K : public InfoPage {
    Q_OBJECT
public:
    Page3K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger, WizardContext* context);
};

} // namespace wizard
