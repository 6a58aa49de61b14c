#include "WAPIteratorBuilder.h"

#include "FirmwarePages.h"
#include "ILogger.h"
#include "MainWizardFrameUI.h"
#include "Page0K.h"
#include "WizardContext.h"

#include <QStackedWidget>

#include <new>

namespace wizard {

namespace {

// The laminator member of the firmware file page.
FirmwareMember LaminatorMember() {
    FirmwareMember member;
    member.className = u"Page2K";
    member.filter = "(*.lamfirm)";
    member.captionId = "73";
    member.titleTextId = "91";
    member.text1Id = "92";
    member.buttonTextId = "93";
    member.noteTextId = "94";
    member.timeoutMs = 120000;
    member.busyByte = 21;
    member.busyMask = 0x04;
    member.settleMs = 35000;
    return member;
}

} // namespace

std::unique_ptr<WizardPageEntry[]> WAPIteratorBuilder::Build(MainWizardFrameUI* frame, QStackedWidget* stack,
                                                             ILogger* logger, ITransversalServicesProvider* services,
                                                             WizardContext* context, SettingsMap*, int pageCount) {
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
    // Status byte 17, bit 0x08: the printer carries a laminator.
    add(new FirmwarePrinterCheckPage(frame, services, logger, context, 3, "71", 17, 0x08), 1);
    add(new FirmwareFilePage(frame, services, logger, context, 2, 3, "72", LaminatorMember), 2);
    add(new FirmwareClosingPage(frame, services, logger, context, 3, "73", 2), 3);
    return std::unique_ptr<WizardPageEntry[]>(pages);
}

} // namespace wizard
