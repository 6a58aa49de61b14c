#pragma once
// The printer communication interface of the centre service. Every operation takes the caller's ComRequest;
// results are 32-bit integers where 0 means failure. Implementations: LowComLayer (one portmem link, no lock,
// one owner) and ComSessionManager (printer sessions and a lock over a LowComLayer of its own).
#include "BidiCom/ComRequest.h"

#include "printerstatus/PrinterStatus.h"

#include <cstdint>

namespace quillon {

class IBidiCom {
public:
    // Allows (1) or refuses (0) new Open calls. Returns 1.
    virtual int32_t EnableCommunication(ComRequest* request, int32_t enable) = 0;
    // Opens the link (and, for the session manager, the request's session). 1 opened, 0 not.
    virtual int32_t Open(ComRequest* request) = 0;
    // Closes the link (and the request's session). The link's close result; 0 when nothing was open.
    virtual int32_t Close(ComRequest* request) = 0;
    // Sends count bytes, blocking up to the time-out or until a stop event of the request. Non-zero on success.
    virtual int32_t Write(ComRequest* request, const uint8_t* bytes, uint32_t count) = 0;
    // Reads the reply to the last command, NUL-terminated in buffer; *bytesRead its length. Non-zero on success.
    virtual int32_t Read(ComRequest* request, uint8_t* buffer, uint32_t size, uint32_t* bytesRead) = 0;
    // As Read, and fills status from the status trailer that came with the reply. Non-zero on success.
    virtual int32_t ReadWithStatus(ComRequest* request, uint8_t* buffer, uint32_t size, uint32_t* bytesRead,
                                   PrinterStatus* status) = 0;
    // Reads the printer's status without a command. reopen: close the link first. force and retry are read by
    // the session manager (status reader semantics); the bare link ignores them. Non-zero on success.
    virtual int32_t ReadStatus(ComRequest* request, PrinterStatus* status, int32_t reopen, int32_t force,
                               int32_t retry) = 0;
    // The time-out of writes and reads in milliseconds (status reads always wait at most 1000 ms).
    virtual void SetTimeout(uint32_t timeoutMs) = 0;
    virtual uint32_t GetTimeout() = 0;
    // Closes the link if it is open.
    virtual ~IBidiCom() = default;
};

} // namespace quillon
