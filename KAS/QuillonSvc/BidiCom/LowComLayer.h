#pragma once
// The lowest layer of the service's printer communication: one portmem link to one printer, opened by the
// printer's spooler name. Holds no lock: its one owner (the session manager, the status reader or the status
// manager) serialises the calls; other threads only signal the request's stop events.
//
// Every portmem failure closes the link (but a status read that timed out or was stopped, which leaves it in
// step), so the next Open reconnects. Operations on a closed link return 0
// without calling portmem (only Open and ReadStatus open it).
#include "BidiCom/IBidiCom.h"

#include "portmem.h"

#include <cstdint>
#include <vector>

namespace quillon {

class ILogger;
class PrinterInstance;

// Time-out of writes and reads until SetTimeout changes it, and the fixed wait of a status read.
constexpr uint32_t kLinkDefaultTimeoutMs = 30000;
constexpr uint32_t kStatusReadTimeoutMs = 1000;

class LowComLayer : public IBidiCom {
public:
    // printer: not owned, must outlive the layer (null: every Open fails). logger may be null. Built closed.
    LowComLayer(PrinterInstance* printer, ILogger* logger);
    ~LowComLayer() override;
    LowComLayer(const LowComLayer&) = delete;
    LowComLayer& operator=(const LowComLayer&) = delete;

    // Does nothing; returns 1.
    int32_t EnableCommunication(ComRequest* request, int32_t enable) override;
    // Idempotent: an open link returns 1 without calling portmem; else opens by the printer's name.
    int32_t Open(ComRequest* request) override;
    // 0 when not open; else the portmem close result.
    int32_t Close(ComRequest* request) override;
    int32_t Write(ComRequest* request, const uint8_t* bytes, uint32_t count) override;
    int32_t Read(ComRequest* request, uint8_t* buffer, uint32_t size, uint32_t* bytesRead) override;
    // The record is reset (not valid, session -1) and stamped first, whatever follows. A read that timed out
    // returns 0 and leaves the record with its no-status flag set; a broken link leaves the flag clear.
    int32_t ReadWithStatus(ComRequest* request, uint8_t* buffer, uint32_t size, uint32_t* bytesRead,
                           PrinterStatus* status) override;
    // Opens the link if needed (after closing it when reopen is set) and reads a status, waiting at most
    // kStatusReadTimeoutMs whatever the layer's time-out. force and retry are ignored. A "Time out" status
    // counts as failure. Every failure closes the link; the next Open or status read connects again.
    int32_t ReadStatus(ComRequest* request, PrinterStatus* status, int32_t reopen, int32_t force,
                       int32_t retry) override;
    void SetTimeout(uint32_t timeoutMs) override;
    uint32_t GetTimeout() override;

    bool IsOpen() const { return open_ != 0; }

private:
    void Log(const char16_t* level, const char16_t* format, const char16_t* method) const;

    ILogger* logger_;
    uint32_t timeoutMs_ = kLinkDefaultTimeoutMs;
    TombleHandle handle_ = 0;
    int32_t open_ = 0;
    PrinterInstance* printer_;
    // The status answer of the current call, kept from call to call (a status read is made every poll).
    std::vector<uint8_t> statusBuffer_;
};

} // namespace quillon
