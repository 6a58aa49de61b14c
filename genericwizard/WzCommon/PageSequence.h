#pragma once
// The page array of a wizard whose pages all take the frame, the services, the logger and the context: the
// printer selection (Page0K) first when the wizard chooses its printer, then the given pages, numbered from 1.
#include "Page0K.h"
#include "PageList.h"
#include "WizardContext.h"

#include <memory>

namespace wizard {

template <typename... Pages>
std::unique_ptr<WizardPageEntry[]> BuildPageSequence(MainWizardFrameUI* frame, QStackedWidget* stack, ILogger* logger,
                                                     ITransversalServicesProvider* services, WizardContext* context,
                                                     int pageCount) {
    PageList list(frame, stack, logger, pageCount);
    if (context->selectPrinter) {
        list.Add(new Page0K(frame, services, logger, context), 0);
    }
    int number = 0;
    (list.Add(new Pages(frame, services, logger, context), ++number), ...);
    return list.Release();
}

} // namespace wizard
