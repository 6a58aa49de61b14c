/*
 * Fills the page array of the laminator firmware wizard: an optional printer selection, a check of
 * the laminator bit, the firmware file page and a closing page. What is special to the laminator,
 * such as the file filter, the busy bit and the waits, sits in one FirmwareMember, which the file
 * page gets through the LaminatorMember function.
 */
#include "WAPIteratorBuilder.h"

#include "FirmwarePages.h"
#include "Page0K.h"
#include "PageList.h"
#include "WizardContext.h"

namespace wizard {

namespace {

// This wizard's step titles in Messages/Msg_xx.xml.
constexpr const char* kStepPrinterCheck = "71";
constexpr const char* kStepFirmwareFile = "72";
constexpr const char* kStepEnd = "73";

// The laminator member of the firmware file page.
FirmwareMember LaminatorMember() {
    FirmwareMember member;
    member.className = u"Page2K";
    member.filter = "(*.lamfirm)";
    member.captionId = kStepEnd;
    member.titleTextId = "91";
    member.text1Id = "92";
    member.buttonTextId = "93";
    member.noteTextId = "94";
    member.timeoutMs = 120000;
    // This bit is polled until it clears, and settleMs follows once: a printer idle after three
    // polls gives waits of 3, 3, 3 and 35 s.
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
    list.Add(new FirmwarePrinterCheckPage(frame, services, logger, context, 3, kStepPrinterCheck, 17, 0x08), 1);
    list.Add(new FirmwareFilePage(frame, services, logger, context, 2, 3, kStepFirmwareFile, LaminatorMember), 2);
    list.Add(new FirmwareClosingPage(frame, services, logger, context, 3, kStepEnd, 2), 3);
    return list.Release();
}

} // namespace wizard
