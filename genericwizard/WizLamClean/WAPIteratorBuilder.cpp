/*
 * Fills the page array of the cleaning wizard: a printer selection page when the context asks for
 * one, then three pages that share the same WizardContext.
 */
#include "WAPIteratorBuilder.h"

#include "LamCleanPages.h"
#include "Page0K.h"
#include "PageList.h"
#include "WizardContext.h"

namespace wizard {

std::unique_ptr<WizardPageEntry[]> WAPIteratorBuilder::Build(MainWizardFrameUI* frame, QStackedWidget* stack,
                                                             ILogger* logger, ITransversalServicesProvider* services,
                                                             WizardContext* context, SettingsMap*, int pageCount) {
    PageList list(frame, stack, logger, pageCount);
    // Without selection no page is added for position 0; the others keep positions 1 to 3.
    if (context->selectPrinter) {
        list.Add(new Page0K(frame, services, logger, context), 0);
    }
    list.Add(new Page1K(frame, services, logger, context), 1);
    list.Add(new Page2K(frame, services, logger, context), 2);
    list.Add(new Page3K(frame, services, logger, context), 3);
    return list.Release();
}

} // namespace wizard
