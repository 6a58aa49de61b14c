#pragma once
// A printer job port over the centre service's SDK flow (flow 2) on the printer's broker pipe
// "\\.\pipe\ExtCom" + printer ID: open (action 1, without the reserved session), write (action 4, in pieces
// of at most 1024 bytes, each answered) and close (action 2). Each exchange connects, announces flow 2,
// exchanges its records and disconnects. Unlike the printer-command client, it writes every piece as it is
// and reads no printer answer.
#include "IPrinterJobPort.h"
#include "centrepipes/SDKComMessage.h"

#include <string>

namespace Tarn {

class QuillonPrinterJobPort : public IPrinterJobPort {
public:
    static constexpr uint32_t kDefaultCommandTimeoutMs = 30000;

    static std::unique_ptr<IPrinterJobPort> Create();

    ~QuillonPrinterJobPort() override;

    int Open(const std::u16string& printerName) override;
    int Write(const uint8_t* data, uint32_t length) override;
    int Close() override;
    bool IsOpen() const override { return open_; }
    void SetCommandTimeout(uint32_t milliseconds) override { commandTimeout_ = milliseconds; }

private:
    QuillonPrinterJobPort() = default;
    centrepipes::SDKComMessage Request(int32_t action) const;
    // Connects, writes each record of the exchange (built by next on the previous answer) and reads its answer.
    bool Exchange(centrepipes::SDKComMessage* record, const uint8_t* data, uint32_t length, const char16_t* operation);
    static int CodeOf(bool exchanged, const centrepipes::SDKComMessage& answer);

    bool open_ = false;
    int32_t sessionId_ = -1;
    uint32_t commandTimeout_ = kDefaultCommandTimeoutMs;
    std::string pipeName_;
};

} // namespace Tarn
