/*
 * Fixes the wizard's page order: Build names the six page classes from first to last, and
 * BuildPageSequence makes the entries from them with the frame, stack and services given. The
 * caller owns the returned array.
 */
#include "WAPIteratorBuilder.h"

#include "SmartDuvoPages.h"
#include "PageSequence.h"

namespace wizard {

std::unique_ptr<WizardPageEntry[]> WAPIteratorBuilder::Build(MainWizardFrameUI* frame, QStackedWidget* stack,
                                                             ILogger* logger, ITransversalServicesProvider* services,
                                                             WizardContext* context, SettingsMap*, int pageCount) {
    return BuildPageSequence<Page1K, Page2K, Page3K, Page4K, Page5K, Page6K>(frame, stack, logger, services, context,
                                                                             pageCount);
}

} // namespace wizard
