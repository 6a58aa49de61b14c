#pragma once
// The printer connectors' side of one exchange with the printer through the caller's device interface:
// framing (ESC, the command text, CR), the answer buffer of "max_answer_size" bytes and the time-out
// "standard_timeout" (milliseconds), both read when the exchange is prepared, and the error-management value
// that a direct link reads with "Rem;1", sets to 2 for the exchange and restores with "Pem;<value>;V".
#include "IKyvMclInterface.h"

#include <memory>
#include <string>

namespace KyvSettingInternal {

class PrinterCommandLink {
public:
    static constexpr const char* kTimeoutKey = "standard_timeout";
    static constexpr unsigned kDefaultTimeoutMs = 5000;
    static constexpr const char* kAnswerSizeKey = "max_answer_size";
    static constexpr unsigned kDefaultAnswerSize = 1024;

    // The command texts of the error-management value.
    static constexpr const char* kReadErrorMode = "Rem;1";
    static constexpr const char* kExchangeErrorMode = "Pem;2";

    // device: not owned, may be null (every exchange then fails).
    explicit PrinterCommandLink(IKyvMclInterface* device) : device_(device) {}

    // Reads the two configuration values and allocates the answer buffer; false when it cannot be had.
    bool Prepare();
    unsigned long AnswerSize() const { return answerSize_; }

    // ESC + text + CR.
    static std::string Frame(const std::string& text);

    // Sends the bytes with one SendCommand and gives the answer text (bounded by the length the interface
    // reports and by the buffer, up to its first zero byte). Blocks for at most the time-out.
    bool Send(const std::string& bytes, std::string* answer);

    // Sends "Rem;1" and composes the framed restore command from the answer. False when the exchange fails or
    // the answer is not a decimal number (surrounding blanks and line ends aside): the value could not be
    // restored, so the caller must send nothing more.
    bool ReadErrorMode(std::string* restore);

    IKyvMclInterface* Device() const { return device_; }

private:
    IKyvMclInterface* device_;
    unsigned timeoutMs_ = kDefaultTimeoutMs;
    unsigned long answerSize_ = 0;
    std::unique_ptr<char[]> answer_;
};

} // namespace KyvSettingInternal
