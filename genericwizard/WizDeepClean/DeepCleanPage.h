#pragma once
// The six pages of the advanced cleaning: cleaning-family printer pages numbered 1 to 6.
#include "CleaningFamilyPage.h"

namespace wizard {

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
