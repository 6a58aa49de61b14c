#pragma once
// The printer connection through the centre service: every request opens its own connection to the
// printer's broker pipe, and the session lives at the centre service under its session number. Commands go
// in chunks of at most 1024 bytes, each answered before the next; answers come back the same way.
#include "DeviceCommunicationManagerBase.h"

#include "centrepipes/FlowNumbers.h"
#include "centrepipes/SDKComMessage.h"

#include <string>

namespace coreservices {

class DeviceCommunicationQuillonManager : public DeviceCommunicationManagerBase {
public:
    explicit DeviceCommunicationQuillonManager(quillonUI1::ILogger* logger);
    ~DeviceCommunicationQuillonManager() override;
    DeviceCommunicationQuillonManager(const DeviceCommunicationQuillonManager&) = delete;
    DeviceCommunicationQuillonManager& operator=(const DeviceCommunicationQuillonManager&) = delete;

    // Fails without pipe traffic for a printer without a stored ID, or a stop-event name of 32 characters or
    // more (the record carries 31).
    bool Open(const char16_t* printerName, const char16_t* stopEventName, uint8_t requestFlag) override;
    bool Close() override;
    // A command of length 0 succeeds at once without a request. The answer is bounded by the capacity:
    // *answerLength is what was copied. A chunk over 1024 bytes or past the announced total fails the read.
    bool SendCommand(const char* command, int commandLength, char* answer, int capacity, int* answerLength) override;
    // size must be at least 32.
    bool GetRawStatus(const char16_t* printerName, uint8_t* buffer, int size) override;
    int GetRawStatusBufferSize() override;

    int GetSessionNumber() const { return session_; }

private:
    centrepipes::SDKComMessage Request(int32_t action) const;
    bool SendChunks(const char* command, int commandLength);
    bool ReceiveChunks(char* answer, int capacity, int* answerLength);
    int AnswerTimeout() const;
    void ClearSession();

    uint8_t requestFlag_ = 0;
    int session_ = -1;
    std::u16string sessionPipe_;
    std::u16string statusPipe_;
    std::u16string stopEventName_;
};

} // namespace coreservices
