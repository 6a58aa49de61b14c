#include "WAPIteratorBuilder.h"

#include "FirmwarePages.h"
#include "Page0K.h"
#include "PageList.h"
#include "WizardContext.h"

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
    PageList list(frame, stack, logger, pageCount);
    if (context->selectPrinter) {
        list.Add(new Page0K(frame, services, logger, context), 0);
    }
    // Status byte 17, bit 0x08: the printer carries a laminator.
    list.Add(new FirmwarePrinterCheckPage(frame, services, logger, context, 3, "71", 17, 0x08), 1);
    list.Add(new FirmwareFilePage(frame, services, logger, context, 2, 3, "72", LaminatorMember), 2);
    list.Add(new FirmwareClosingPage(frame, services, logger, context, 3, "73", 2), 3);
    return list.Release();
}

} // namespace wizard
