#pragma once
// The six pages of the advanced cleaning: cleaning-family printer pages numbered 1 to 6.
#include "CleaningFamilyPage.h"
#include "WizardTextIds.h"

namespace wizard {

// The identifiers of this wizard's own texts in Messages/Msg_xx.xml: its steps' titles and help pages.
namespace text {

constexpr const char* kHelpAdhesive = "51";     // adhesive.html
constexpr const char* kHelpAfter = "52";        // after.html
constexpr const char* kStepPrepare = "71";      // "Prepare the printer"
constexpr const char* kStepCleaningCard = "72"; // "Cleaning card"
constexpr const char* kStepCheck = "73";        // "Check the printer"
constexpr const char* kStepAdhesiveCard = "74"; // "Adhesive card"
constexpr const char* kStepInformation = "75";  // "Information"
constexpr const char* kStepEnd = "76";          // "End of cleaning"

} // namespace text

class DeepCleanPage : public CleaningFamilyPage {
    Q_OBJECT
public:
    // number: the page's number 1 to 6.
    DeepCleanPage(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
                  WizardContext* context, const char16_t* className, int number, const QString& titleId,
                  const QString& helpId)
        : CleaningFamilyPage(frame, services, logger, context, className, number, 6, titleId, helpId) {}
};

} // namespace wizard
