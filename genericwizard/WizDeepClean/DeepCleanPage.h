#pragma once
// What the six pages of the advanced cleaning share beyond the page template: their place in the list (shifted
// by one when the printer-selection page is shown), their warning number and the printer exchange of one
// command.
#include "IMCommLayer.h"
#include "WizardActionPage.h"

#include <memory>
#include <string>

namespace wizard {

class MainWizardFrameUI;

class DeepCleanPage : public WizardActionPage {
    Q_OBJECT
public:
    // Longest command text that fits the command buffer (48 bytes with ESC, CR and the terminator).
    static constexpr int kMaxCommandText = 45;
    static constexpr uint32_t kReplySize = 512;

    // number: the page's number 1 to 6.
    DeepCleanPage(MainWizardFrameUI* frame, ITransversalServicesProvider* services, ILogger* logger,
                  WizardContext* context, const char16_t* className, int number, const QString& titleId,
                  const QString& helpId);

protected:
    // Result of a command exchange.
    enum class Exchange { Done, WriteFailed, ReadFailed };
    // Sends ESC text CR with the layer's time-out set to timeoutMs first, reads the reply (text up to its first
    // zero byte) into *reply and the number of bytes read into *count.
    static Exchange SendCommand(IMCommLayer& layer, const std::string& text, uint32_t timeoutMs, std::string* reply,
                                uint32_t* count = nullptr);
    // A new layer of the context's type; null when it cannot be made.
    std::unique_ptr<IMCommLayer> MakeLayer() const;
    // Closes and deletes the layer, then raises the error.
    void Fail(std::unique_ptr<IMCommLayer>& layer, int errorId, int printerType);
    int Shift() const;

    int number_;
};

} // namespace wizard
