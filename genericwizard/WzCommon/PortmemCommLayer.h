#pragma once
// IMCommLayer straight to the printer through portmem. Open sets the printer's error management to 2
// ("Pem;2", reply "OK" required); Close sets it back to 0 ("Pem;0").
#include "IMCommLayer.h"

#include <portmem.h>

#include <cstddef>

namespace wizard {

class ILogger;

class PortmemCommLayer : public IMCommLayer {
public:
    static constexpr uint32_t kDefaultTimeoutMs = 1000;
    static constexpr uint32_t kPemTimeoutMs = 3000;
    static constexpr uint32_t kStatusTimeoutMs = 1000;
    // Longest printer name, in ANSI bytes with the terminator.
    static constexpr size_t kMaxNameBytes = 221;

    // stopEvents/stopEventCount: events that abandon a pending transfer (may be null/0); kept, not owned.
    PortmemCommLayer(ILogger* logger, const TombleEvent* stopEvents, int32_t stopEventCount);
    ~PortmemCommLayer() override;

    bool Open(const QString& printerName) override;
    bool Write(const void* data, uint32_t length) override;
    bool Read(void* buffer, uint32_t size, uint32_t* count) override;
    // Always waits kStatusTimeoutMs; a failed or timed-out read, or a reply without its status frame, closes
    // the layer.
    bool ReadStatus(uint8_t* status) override;
    bool Close() override;
    void SetTimeout(uint32_t ms) override { timeout_ = ms; }
    uint32_t GetTimeout() const override { return timeout_; }

    // Updates block (kRawStatusSize bytes) from a status reply: text, its zero byte, then the binary status
    // (0x10 + 16 bytes, 0x02 + session, then up to four 0x04-marked extension words announced by their chain
    // bits). False for a reply without a well-formed main block, which leaves block as it was; absent
    // extensions read as zeros.
    static bool ParseStatusReply(const uint8_t* reply, size_t length, uint8_t* block);

private:
    bool SendCommand(const char* text);

    bool open_ = false;
    ILogger* logger_;
    TombleHandle handle_ = 0;
    uint32_t timeout_ = kDefaultTimeoutMs;
    const TombleEvent* stopEvents_;
    int32_t stopEventCount_;
    uint8_t lastStatus_[kRawStatusSize] = {};
};

} // namespace wizard
