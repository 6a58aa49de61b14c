/*
 * Assembles the page sequence of the LCD firmware wizard: optional printer selection, panel check,
 * choice of file kind, file transfer and closing page. Build creates the pages in display order in
 * a PageList and hands the finished array to its caller.
 */
#include "WAPIteratorBuilder.h"

#include "FirmwarePages.h"
#include "Page0K.h"
#include "PageList.h"
#include "UpdateChoicePage.h"
#include "WizardContext.h"
#include "WizardTextIds.h"

namespace wizard {

namespace {

// This wizard's step titles in Messages/Msg_xx.xml (its update choice is in UpdateChoicePage.cpp).
constexpr const char* kStepPrinterCheck = "71";
constexpr const char* kStepFirmwareFile = "73";
constexpr const char* kStepEnd = "74";

} // namespace

std::unique_ptr<WizardPageEntry[]> WAPIteratorBuilder::Build(MainWizardFrameUI* frame, QStackedWidget* stack,
                                                             ILogger* logger, ITransversalServicesProvider* services,
                                                             WizardContext* context, SettingsMap*, int pageCount) {
    PageList list(frame, stack, logger, pageCount);
    // Without the selection page the printer check opens the wizard, so it takes the selection
    // title in place of its step title.
    if (context->selectPrinter) {
        list.Add(new Page0K(frame, services, logger, context), 0);
    }
    // Status byte 2, bit 0x02: the printer carries an LCD panel.
    list.Add(new FirmwarePrinterCheckPage(frame, services, logger, context, 4,
                                          context->selectPrinter ? kStepPrinterCheck : text::kSelectionTitle, 2, 0x02),
             1);
    list.Add(new UpdateChoicePage(frame, services, logger, context), 2);
    // LcdFirmwareMember is passed uncalled: the user picks the kind long after the pages are
    // built.
    list.Add(new FirmwareFilePage(frame, services, logger, context, 3, 4, kStepFirmwareFile, LcdFirmwareMember), 3);
    list.Add(new FirmwareClosingPage(frame, services, logger, context, 4, kStepEnd, 2), 4);
    return list.Release();
}

} // namespace wizard
