#pragma once
// How a printer's delivery reaches the printer: one transport per job, opened on the printer's port, fed the
// job stream, closed. The delivery program plugs in the printer I/O library for TCP and USB ports; the layer
// itself serves ports of the local monitor (files). A deliberately failing transport in the tests proves the
// error paths.
#include "platform/Spooler.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class IJobTransport {
public:
    virtual ~IJobTransport() = default;

    // Opens the link to the printer. Blocks up to the transport's own time-out. False with *error (a platform
    // error number) and *message (what failed, with which value) set.
    virtual bool Open(uint32_t* error, std::string* message) = 0;

    // Writes the bytes. True only when all of them were taken; *written receives the count taken, also on
    // failure. Blocks up to the transport's own time-out.
    virtual bool Write(const uint8_t* data, size_t size, size_t* written, uint32_t* error, std::string* message) = 0;

    // Ends the job on the link and closes it. True when the link reports no failure. Called once after a
    // successful Open, whatever happened since.
    virtual bool Close(uint32_t* error, std::string* message) = 0;
};

class IJobTransportFactory {
public:
    virtual ~IJobTransportFactory() = default;

    // A new transport for the printer on the port; null when this factory does not serve the port's monitor.
    // Called on the delivery's thread.
    virtual std::unique_ptr<IJobTransport> CreateTransport(const spooler::PrinterRecord& printer,
                                                           const spooler::PortRecord& port) = 0;
};

} // namespace platform
