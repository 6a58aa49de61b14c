#pragma once
// Where the virtual language monitor writes a print job: a printer reached through the centre service. Unlike
// printer commands, job data is written raw: every byte of every piece goes to the printer, whatever it holds
// (a blank panel holds neither an ESC nor a CR byte), and no answer is read back.
//
// Codes: 0 success, 1 a failure on this side (wrong state, printer without a valid ID, broker pipe that cannot
// be opened, a record not written or read whole, a write the centre refused without a code), otherwise the
// centre's error code. One port serves one job on one thread; calls block.
#include <cstdint>
#include <memory>
#include <string>

namespace Tarn {

class IPrinterJobPort {
public:
    virtual ~IPrinterJobPort() = default;
    // Opens a communication session on the printer (not the printer's reserved session).
    virtual int Open(const std::u16string& printerName) = 0;
    // Writes length bytes to the printer within the session; only when open.
    virtual int Write(const uint8_t* data, uint32_t length) = 0;
    // Ends the session (only when open); afterwards the port is closed whatever the answer.
    virtual int Close() = 0;
    virtual bool IsOpen() const = 0;
    // The centre's time-out for each printer operation of the following requests, in ms (30000 by default).
    virtual void SetCommandTimeout(uint32_t milliseconds) = 0;
};

// Makes the port of one job; null when it cannot be made.
using PrinterJobPortFactory = std::unique_ptr<IPrinterJobPort> (*)();

} // namespace Tarn
