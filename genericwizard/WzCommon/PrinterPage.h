#pragma once
// What the pages of the maintenance wizards share beyond the page template: their place in a straight page
// list (shifted by one when the printer-selection page is shown), their warning number, the link to the
// printer and the exchange of one command on it.
#include "IMCommLayer.h"
#include "WizardActionPage.h"

#include <memory>
#include <string>

namespace wizard {

class MainWizardFrameUI;

class PrinterPage : public WizardActionPage {
    Q_OBJECT
public:
    // Longest command text that fits the command buffer (48 bytes with ESC, CR and the terminator).
    static constexpr int kMaxCommandText = 45;
    static constexpr uint32_t kReplySize = 512;

    // number: the page's number from 1 (the printer-selection page is 0); lastNumber: the number of the
    // wizard's last page, whose next index is its own. The warning number is number - 1.
    PrinterPage(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
                WizardContext* context, const char16_t* className, int number, int lastNumber, const QString& titleId,
                const QString& helpId);

    // Result of a command exchange.
    enum class Exchange { Done, WriteFailed, ReadFailed };
    // Sends ESC text CR with the layer's time-out set to timeoutMs first, reads the reply (text up to its first
    // zero byte) into *reply and the number of bytes read into *count. A text longer than kMaxCommandText is
    // not sent (WriteFailed).
    static Exchange SendCommand(IMCommLayer& layer, const std::string& text, uint32_t timeoutMs, std::string* reply,
                                uint32_t* count = nullptr);

    // Writes ESC text CR with the layer's time-out set to timeoutMs first and reads no reply; false when the
    // text does not fit the command buffer or the write fails.
    static bool WriteCommand(IMCommLayer& layer, const std::string& text, uint32_t timeoutMs);

protected:
    // A new layer of the context's type; null when it cannot be made.
    std::unique_ptr<IMCommLayer> MakeLayer(int32_t withSession = 1) const;
    // Closes and deletes the layer (when there is one), then raises the error.
    void Fail(std::unique_ptr<IMCommLayer>& layer, int errorId, int printerType);
    // Closes and deletes the layer when there is one.
    static void Release(std::unique_ptr<IMCommLayer>& layer);
    int Shift() const;

    int number_;
};

// The firmware version of an "Rfv" reply: the letters removed, the decimal number at the start of the rest (0
// when no digit comes first).
int FirmwareNumber(const std::string& reply);

} // namespace wizard
