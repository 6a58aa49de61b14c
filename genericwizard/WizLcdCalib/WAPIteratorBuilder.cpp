/*
 * Builds the wizard's pages in order, Page1K before Page2K, by passing Build's arguments on to
 * BuildPageSequence; the settings map stays unnamed because nothing here uses it.
 */
#include "WAPIteratorBuilder.h"

#include "LcdCalibPages.h"
#include "PageSequence.h"

namespace wizard {

std::unique_ptr<WizardPageEntry[]> WAPIteratorBuilder::Build(MainWizardFrameUI* frame, QStackedWidget* stack,
                                                             ILogger* logger, ITransversalServicesProvider* services,
                                                             WizardContext* context, SettingsMap*, int pageCount) {
    return BuildPageSequence<Page1K, Page2K>(frame, stack, logger, services, context, pageCount);
}

} // namespace wizard
