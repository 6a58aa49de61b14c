#pragma once
// The client of the centre service's SDK flow (see IDeviceCommunicationManager). Each exchange connects to the
// broker pipe, writes the flow number 2, exchanges 1184-byte records and disconnects; data travels in pieces
// of at most 1024 bytes, each piece of a read acknowledged by the client.
//
// States: 0 created, 1 ready (Initialize), 2 open (a successful Open). Destruction of an open manager closes
// its session first.
#include "Centre/IDeviceCommunicationManager.h"
#include "centrepipes/SDKComMessage.h"

#include <string>

namespace platform {
class PipeClient;
}

namespace Tarn {

class DeviceCommunicationQuillonManager : public IDeviceCommunicationManager {
public:
    static constexpr int kStateCreated = 0;
    static constexpr int kStateReady = 1;
    static constexpr int kStateOpen = 2;
    static constexpr int kDefaultCommandTimeoutMs = 30000;

    DeviceCommunicationQuillonManager();
    ~DeviceCommunicationQuillonManager() override;
    DeviceCommunicationQuillonManager(const DeviceCommunicationQuillonManager&) = delete;
    DeviceCommunicationQuillonManager& operator=(const DeviceCommunicationQuillonManager&) = delete;

    bool Initialize() override;
    int Open(const std::u16string& printerName, const char16_t* clientEventSuffix, bool sessionFlag) override;
    int Close() override;
    int SendCommand(const uint8_t* command, uint32_t length, uint8_t* answer, uint32_t answerSize,
                    uint32_t* answerLength) override;
    int GetRawStatus(const std::u16string& printerName, uint8_t* status, uint32_t statusSize,
                     int32_t* sessionWord) override;
    int GetRawStatusSize() const override;
    void SetCommandTimeout(int milliseconds) override;
    int GetCommandTimeout() const override;
    int SetSupervision(const std::u16string& printerName, bool enable) override;

    int GetState() const { return state_; }
    int32_t GetSessionId() const { return sessionId_; }

    // The printer's ID as the spooler keeps it (printer data "PrinterID" under "DsUser", exactly 40 UTF-16
    // characters and the terminator); false when it is missing or of another size.
    static bool ReadPrinterID(const std::u16string& printerName, std::u16string* printerId);
    // True when the bytes hold at least one ESC (0x1B) and at least one CR (0x0D), anywhere.
    static bool IsEscapeCommand(const uint8_t* bytes, uint32_t length);
    // "\\.\pipe\ExtCom" + the printer ID.
    static std::u16string BrokerPipeName(const std::u16string& printerId);

private:
    // A request with the session fields of the open session.
    centrepipes::SDKComMessage SessionRequest(int32_t action) const;
    // Connects to the open pipe (or the side pipe), announces flow 2; null on failure (logged with operation).
    std::unique_ptr<platform::PipeClient> Connect(bool sidePipe, const char16_t* operation);
    bool ExecuteCmd(centrepipes::SDKComMessage* record, bool sidePipe);
    bool ExecuteWriteCmd(centrepipes::SDKComMessage* record, const uint8_t* data, uint32_t length);
    bool ExecuteReadCmd(centrepipes::SDKComMessage* record, uint8_t* answer, uint32_t answerSize,
                        uint32_t* answerLength);
    void ClearSession();

    int state_ = kStateCreated;
    int commandTimeout_ = kDefaultCommandTimeoutMs;
    bool sessionFlag_ = false;
    int32_t sessionId_ = -1;
    std::u16string openPipeName_;
    std::u16string sidePipeName_;
    std::u16string suffix_;
};

} // namespace Tarn
