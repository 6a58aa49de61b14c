// kyvdeliver PRINTER: delivers the printer's queued jobs, then ends.
// Exit codes: 0 done (or another delivery of the printer runs), 1 unknown printer or unusable machine root,
// 2 usage.
#include "CentreLanguageMonitor.h"
#include "PortmemTransportFactory.h"

#include "platform/DebugOutput.h"
#include "platform/JobDelivery.h"
#include "platform/LocalPortTransportFactory.h"
#include "platform/MachineRoot.h"
#include "platform/Spooler.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {

// A printer that takes nothing for this long fails the job rather than holding the queue forever.
constexpr uint32_t kWriteTimeoutMs = 60000;
// The environment may set a shorter (or longer) time-out in milliseconds; the tests of a stalled printer do.
constexpr const char* kWriteTimeoutVariable = "KYVERN_DELIVERY_WRITE_TIMEOUT_MS";

uint32_t WriteTimeoutMs() {
    const char* text = std::getenv(kWriteTimeoutVariable);
    if (text == nullptr || *text == '\0') {
        return kWriteTimeoutMs;
    }
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    return (*end == '\0' && value > 0 && value <= 0xFFFFFFFFul) ? static_cast<uint32_t>(value) : kWriteTimeoutMs;
}

// Tries the printer I/O library first, then the layer's own ports.
class DeliveryTransports : public platform::IJobTransportFactory {
public:
    std::unique_ptr<platform::IJobTransport> CreateTransport(const platform::spooler::PrinterRecord& printer,
                                                             const platform::spooler::PortRecord& port) override {
        if (auto transport = portmem_.CreateTransport(printer, port)) {
            return transport;
        }
        return local_.CreateTransport(printer, port);
    }

private:
    PortmemTransportFactory portmem_{WriteTimeoutMs()};
    platform::LocalPortTransportFactory local_;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PRINTER\n", argv[0]);
        return 2;
    }
    // A reader that goes away must fail the write, not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        std::string reason;
        if (!platform::PrepareMachineRoot(&reason)) {
            platform::OutputDebugLine("[spooler] kyvdeliver: " + reason);
            return 1;
        }
        DeliveryTransports transports;
        // The language monitor of the suite's drivers: talks to the centre service for supervised printers and
        // lets every other job go straight to the port.
        CentreLanguageMonitor monitor;
        platform::JobDelivery delivery(argv[1], &transports, &monitor);
        if (!delivery.Initialize()) {
            platform::spooler::PrinterRecord record;
            return platform::spooler::GetPrinterRecord(argv[1], &record) == 0 ? 0 : 1;
        }
        // The first job's session is asked for while the delivery renders the job.
        monitor.OpenAhead(argv[1]);
        delivery.Run();
        return 0;
    } catch (const std::exception& e) {
        platform::OutputDebugLine(std::string("[spooler] kyvdeliver: ") + e.what());
        return 1;
    }
}
