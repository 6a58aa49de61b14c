/*
 * Gives numbered pages their place in the wizard and a common way to exchange commands with the
 * printer. The constructor derives the navigation indices from the page number. A page then makes
 * a layer with MakeLayer, exchanges commands through SendCommand, and ends with Release, or with
 * Fail when an error has to be shown; opening the layer is left to the page.
 */
#include "PrinterPage.h"

#include "Factories.h"
#include "MainWizardFrameUI.h"
#include "WizardContext.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace wizard {

PrinterPage::PrinterPage(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
                         WizardContext* context, const char16_t* className, int number, int lastNumber,
                         const QString& titleId, const QString& helpId)
    : WizardActionPage(frame, services, logger, context, className), number_(number) {
    const int shift = Shift();
    // Page 3 of 5 gets index 2, previous 1 and next 3; with the selection page in front these
    // become 3, 2 and 4. Page 1 goes back to index 0, which is the selection page or, without one,
    // itself.
    pageIndex_ = number - 1 + shift;
    previousIndex_ = number == 1 ? 0 : number - 2 + shift;
    nextIndex_ = number == lastNumber ? pageIndex_ : number + shift;
    warningNumber_ = number - 1;
    titleId_ = titleId;
    helpId_ = helpId;
}

int PrinterPage::Shift() const {
    return context_ && context_->selectPrinter ? 1 : 0;
}

PrinterPage::Exchange PrinterPage::SendCommand(IMCommLayer& layer, const std::string& text, uint32_t timeoutMs,
                                               std::string* reply, uint32_t* count) {
    if (!WriteCommand(layer, text, timeoutMs)) {
        return Exchange::WriteFailed;
    }
    char buffer[kReplySize] = {};
    uint32_t read = 0;
    if (!layer.Read(buffer, sizeof(buffer), &read)) {
        return Exchange::ReadFailed;
    }
    // Limits the search for the zero byte to what was read and to the buffer. On a failed write or
    // read, *reply and *count stay as they were.
    const size_t length = std::min<size_t>(read, sizeof(buffer));
    reply->assign(buffer, strnlen(buffer, length));
    if (count) {
        *count = read;
    }
    return Exchange::Done;
}

std::unique_ptr<IMCommLayer> PrinterPage::MakeLayer(int32_t withSession) const {
    return FactoryCommLayer::Build(logger_, context_->commLayerType, QString(), withSession, 0, 0, 0, 0);
}

bool PrinterPage::WriteCommand(IMCommLayer& layer, const std::string& text, uint32_t timeoutMs) {
    // The three extra bytes are ESC, CR and the terminator that strlen relies on below. "Rfv" is
    // sent as 5 bytes; a text must not contain a zero byte, as the length would end there.
    char command[kMaxCommandText + 3] = {};
    if (text.size() > static_cast<size_t>(kMaxCommandText)) {
        return false;
    }
    command[0] = 0x1B;
    std::memcpy(command + 1, text.data(), text.size());
    command[1 + text.size()] = 0x0D;
    layer.SetTimeout(timeoutMs);
    return layer.Write(command, static_cast<uint32_t>(std::strlen(command)));
}

void PrinterPage::Release(std::unique_ptr<IMCommLayer>& layer) {
    if (layer) {
        layer->Close();
        layer.reset();
    }
}

void PrinterPage::Fail(std::unique_ptr<IMCommLayer>& layer, int errorId, int printerType) {
    // The link is closed before the error is raised, so handlers of the error find it released.
    Release(layer);
    emitErrorState(errorId, printerType, true, QString(), QString());
}

// Letters are dropped wherever they stand, which joins the digits around them: "A2B5" gives 25.
// Other characters stay and end the number, so "V1.07" gives 1.
int FirmwareNumber(const std::string& reply) {
    std::string digits;
    for (char c : reply) {
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            digits.push_back(c);
        }
    }
    return std::atoi(digits.c_str());
}

} // namespace wizard
