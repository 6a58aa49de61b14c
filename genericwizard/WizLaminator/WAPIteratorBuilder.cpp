#include "WAPIteratorBuilder.h"

#include "LaminatorPages.h"
#include "ILogger.h"
#include "MainWizardFrameUI.h"
#include "Page0K.h"
#include "WizardContext.h"

#include <QStackedWidget>

#include <new>

namespace wizard {

namespace {
constexpr const char* kWaitLimitKey = "LaminationWaitLimit";
constexpr int kDefaultWaitLimitSeconds = 300;
} // namespace

std::unique_ptr<WizardPageEntry[]> WAPIteratorBuilder::Build(MainWizardFrameUI* frame, QStackedWidget* stack,
                                                             ILogger* logger, ITransversalServicesProvider* services,
                                                             WizardContext* context, SettingsMap* settings,
                                                             int pageCount) {
    auto* pages = new (std::nothrow) WizardPageEntry[pageCount];
    if (!pages) {
        return nullptr;
    }
    if (logger) {
        logger->Log(u"[WIZARD MEM] ALLOCATOR MEM - NEW IWizardActionPage[]\tPTR: %lx", static_cast<const void*>(pages));
    }
    int index = 0;
    auto add = [&](WizardActionPage* page, int number) {
        if (index >= pageCount) {
            delete page;
            return;
        }
        pages[index].page = page;
        pages[index].view = page;
        QObject::connect(page, &WizardActionPage::stateChanged, frame, &MainWizardFrameUI::refresh);
        QObject::connect(page, &WizardActionPage::exitWizard, frame, &MainWizardFrameUI::quit);
        if (logger) {
            logger->Log(u"[WIZARD MEM] ALLOCATOR MEM - NEW Page%d\tPTR: %lx", number, static_cast<const void*>(page));
        }
        stack->addWidget(page->getWidget());
        ++index;
    };
    if (context->selectPrinter) {
        add(new Page0K(frame, services, logger, context), 0);
    }
    add(new Page1K(frame, services, logger, context), 1);
    // How long one lamination may run before the printer counts as lost ("LaminationWaitLimit", seconds).
    const int waitLimit = settings ? settings->value(kWaitLimitKey).toInt() : 0;
    add(new Page2K(frame, services, logger, context, waitLimit > 0 ? waitLimit : kDefaultWaitLimitSeconds), 2);
    add(new Page3K(frame, services, logger, context), 3);
    return std::unique_ptr<WizardPageEntry[]>(pages);
}

} // namespace wizard
