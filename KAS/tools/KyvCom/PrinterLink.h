#pragma once
// A printer link of the printer I/O library, closed when the object goes.
#include "portmem.h"

#include <cstdint>
#include <string>

namespace kyvcom {

class PrinterLink {
public:
    PrinterLink() = default;
    ~PrinterLink() { Close(); }
    PrinterLink(const PrinterLink&) = delete;
    PrinterLink& operator=(const PrinterLink&) = delete;

    // Opens the link to the spooler printer of that name: OpenTombleEx1 when usbOpen is set, else OpenTomble.
    // False when the printer cannot be opened (LastError() gives the library's error code). Blocks for the
    // connection (bounded by the library).
    bool Open(const std::string& printerName, bool usbOpen);

    // Writes the bytes unchanged with the link's current time-out; true when all of them were written.
    bool Write(const std::string& bytes);

    // Reads the reply to the last command into a buffer of `size` bytes; *reply receives the bytes read.
    bool Read(size_t size, std::string* reply);

    // Reads a fresh status: *status receives the buffer as the library filled it (text, zero, status bytes).
    bool ReadStatus(size_t size, std::string* status);

    // Closes the link; safe to call twice.
    void Close();

    uint32_t LastError() const { return lastError_; }

private:
    TombleHandle handle_ = 0;
    uint32_t lastError_ = 0;
};

} // namespace kyvcom
