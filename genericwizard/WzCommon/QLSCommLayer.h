#pragma once
// IMCommLayer through the centre service: each operation is one exchange of SDK-flow records on the printer's
// broker pipe; the service keeps the printer session between exchanges by its session id.
#include "IMCommLayer.h"

#include "centrepipes/FlowNumbers.h"
#include "centrepipes/SDKComMessage.h"

namespace wizard {

class ILogger;

class QLSCommLayer : public IMCommLayer {
public:
    static constexpr uint32_t kDefaultTimeoutMs = 1000;
    // The client event suffix travels as at most this many characters.
    static constexpr int kMaxSuffixCharacters = 31;

    // eventSuffix: suffix of the event "Global\KyvSDKSE" + suffix that lets the service abandon a pending
    // printer transfer ("" for none). withSession: the service opens an exclusive printer session.
    QLSCommLayer(ILogger* logger, const QString& eventSuffix, int32_t withSession, int32_t ownerWord1,
                 int32_t ownerWord2, int32_t statusArgument1, int32_t statusArgument2);
    ~QLSCommLayer() override;

    // Fails when the printer has no PrinterID.
    bool Open(const QString& printerName) override;
    bool Write(const void* data, uint32_t length) override;
    // Copies at most size bytes of what the service read; *count is the number of bytes copied.
    bool Read(void* buffer, uint32_t size, uint32_t* count) override;
    bool ReadStatus(uint8_t* status) override;
    // Always ends closed (session id -1), whether or not the service could be reached.
    bool Close() override;
    void SetTimeout(uint32_t ms) override { timeout_ = static_cast<int32_t>(ms); }
    uint32_t GetTimeout() const override { return static_cast<uint32_t>(timeout_); }

    bool IsOpen() const { return open_; }
    int32_t SessionId() const { return sessionId_; }

private:
    centrepipes::SDKComMessage MakeRequest(int32_t action) const;
    bool ExecuteCmd(centrepipes::SDKComMessage* record);
    bool ExecuteWriteCmd(centrepipes::SDKComMessage* record, const uint8_t* data, uint32_t length);
    bool ExecuteReadCmd(centrepipes::SDKComMessage* record, uint8_t* buffer, uint32_t size, uint32_t* count);

    bool open_ = false;
    ILogger* logger_;
    int32_t withSession_;
    int32_t sessionId_ = -1;
    int32_t ownerWord1_;
    int32_t ownerWord2_;
    int32_t timeout_ = static_cast<int32_t>(kDefaultTimeoutMs);
    QString pipeName_;
    QString eventSuffix_;
    int32_t statusArgument1_;
    int32_t statusArgument2_;
};

} // namespace wizard
