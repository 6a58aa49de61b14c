/*
 * Starts the calibration of the printer's LCD from a two-step wizard. The first page opens the
 * printer, checks its raw status for a fitted LCD and sends one command; the second is the closing
 * page. Failures are reported under separate error numbers for link, missing LCD and write.
 */
#include "LcdCalibPages.h"

#include "WizardContext.h"

namespace wizard {

namespace {

constexpr const char* kCalibrationCommand = "Clcd;Tcal";
constexpr uint32_t kWriteTimeoutMs = 5000;
constexpr int kErrorLink = 4;
constexpr int kErrorWrite = 5;
constexpr int kErrorNoLcd = 6;
constexpr int kLcdByte = 2;
constexpr uint8_t kLcdFitted = 0x02;
constexpr int kLastPage = 2;

} // namespace

Page1K::Page1K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
               WizardContext* context)
    : CleaningFamilyPage(frame, services, logger, context, u"Page1K", 1, kLastPage,
                         context->selectPrinter ? text::kStepCalibration : text::kSelectionTitle, text::kHelp) {
    view_ = new Page1UI(frame, services, logger, nullptr, context->selectPrinter ? 3 : 1);
    // Inside a constructor this call runs Page1K's own version, even for a derived object.
    initActionPage();
}

void Page1K::initActionPage() {
    WizardActionPage::initActionPage();
    SetFirstPageFlags();
}

bool Page1K::applyAction() {
    LogStep(u"applyAction");
    uint8_t status[kRawStatusSize] = {};
    std::unique_ptr<IMCommLayer> layer = OpenWithStatus(status, {kErrorLink, 0}, {kErrorLink, 0});
    // The null test comes first, so Require runs only with an open layer. A status byte of 0x06
    // passes, as 0x06 & 0x02 is 0x02; 0x05 gives 0 and leads to error 6.
    if (!layer || !Require(layer, (status[kLcdByte] & kLcdFitted) != 0, kErrorNoLcd)) {
        return true;
    }
    if (!WriteCommand(*layer, kCalibrationCommand, kWriteTimeoutMs)) {
        LogStep(u"applyAction", "[Fail 4]");
        Fail(layer, kErrorWrite, 0);
        // The result is true here as well, so it does not tell the caller whether the calibration
        // was started.
        return true;
    }
    // The calibration runs on the printer's panel while the closing page is shown.
    LogStep(u"applyAction", "[Pass]");
    emitActionComplete();
    Release(layer);
    return true;
}

Page2K::Page2K(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
               WizardContext* context)
    : InfoPage(frame, services, logger, context, u"Page2K", 2, kLastPage, text::kStepCalibrate, text::kHelp,
               PageButtons::Last()) {
    view_ = new Page2UI(frame, services, logger, nullptr, 2);
    initActionPage();
}

} // namespace wizard
