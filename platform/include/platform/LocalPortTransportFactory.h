#pragma once
#include "platform/IJobTransport.h"

#include <memory>

namespace platform {

// The transports the layer provides itself: ports of the local monitor ("Local Monitor"),
// whose address is a file path that each job's bytes are appended to.
class LocalPortTransportFactory : public IJobTransportFactory {
public:
    std::unique_ptr<IJobTransport> CreateTransport(const spooler::PrinterRecord& printer,
                                                   const spooler::PortRecord& port) override;
};

} // namespace platform
