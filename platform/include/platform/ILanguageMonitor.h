#pragma once
// The language-monitor role of a printer's driver: it sits between the delivery and the port for the length
// of each job (it may talk to the printer or to a supervising service before and after the job's bytes go
// out). The delivery calls it when the printer's driver names a monitor that the delivery program provides;
// without one, jobs go straight to the port.
#include "platform/IJobTransport.h"
#include "platform/Spooler.h"

#include <cstdint>
#include <string>

namespace platform {

class ILanguageMonitor {
public:
    virtual ~ILanguageMonitor() = default;

    // Before the job's bytes are written on the opened transport. False fails the job (*error, *message).
    virtual bool StartJob(const spooler::JobRecord& job, IJobTransport* transport, uint32_t* error,
                          std::string* message) = 0;

    // After the last byte was written (succeeded) or the job failed or was cancelled (not succeeded), before
    // the transport is closed.
    virtual void EndJob(const spooler::JobRecord& job, IJobTransport* transport, bool succeeded) = 0;
};

} // namespace platform
