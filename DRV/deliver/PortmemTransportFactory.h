#pragma once
// Job transports over the printer I/O library: ports of the TCP monitor ("host[:port]") and of the USB monitor
// (a device node), opened by the port's address.
#include "platform/IJobTransport.h"

#include <cstdint>
#include <memory>

class PortmemTransportFactory : public platform::IJobTransportFactory {
public:
    // writeTimeoutMs bounds each block's write (a printer that stops taking data fails the job).
    explicit PortmemTransportFactory(uint32_t writeTimeoutMs) : writeTimeoutMs_(writeTimeoutMs) {}

    std::unique_ptr<platform::IJobTransport> CreateTransport(const platform::spooler::PrinterRecord& printer,
                                                             const platform::spooler::PortRecord& port) override;

private:
    uint32_t writeTimeoutMs_;
};
