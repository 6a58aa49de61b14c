/*
 * Builds the page array of the lamination wizard. The printer selection page goes in only when the
 * context asks for it, and the three lamination pages follow in running order before the list
 * hands the array over to the caller.
 */
#include "WAPIteratorBuilder.h"

#include "LaminatorPages.h"
#include "Page0K.h"
#include "PageList.h"
#include "WizardContext.h"

namespace wizard {

namespace {
constexpr const char* kWaitLimitKey = "LaminationWaitLimit";
constexpr int kDefaultWaitLimitSeconds = 300;
} // namespace

std::unique_ptr<WizardPageEntry[]> WAPIteratorBuilder::Build(MainWizardFrameUI* frame, QStackedWidget* stack,
                                                             ILogger* logger, ITransversalServicesProvider* services,
                                                             WizardContext* context, SettingsMap* settings,
                                                             int pageCount) {
    PageList list(frame, stack, logger, pageCount);
    if (context->selectPrinter) {
        list.Add(new Page0K(frame, services, logger, context), 0);
    }
    // The numbers 1 to 3 stay the same when page 0 is left out.
    list.Add(new Page1K(frame, services, logger, context), 1);
    // How long one lamination may run before the printer counts as lost ("LaminationWaitLimit", seconds).
    const int waitLimit = settings ? settings->value(kWaitLimitKey).toInt() : 0;
    // Null settings, a missing or non-numeric entry, zero and negatives all end up as 300 seconds.
    list.Add(new Page2K(frame, services, logger, context, waitLimit > 0 ? waitLimit : kDefaultWaitLimitSeconds), 2);
    list.Add(new Page3K(frame, services, logger, context), 3);
    return list.Release();
}

} // namespace wizard
