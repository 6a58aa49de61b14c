#pragma once
// A listed printer's own client of the notification pipe (client kind 2026): status, event and
// event-closed records of up to 668 bytes, each answered with 4 bytes from the printer item (1 when the
// record concerned it). Created, started and deleted on the GUI thread; the sink is called on the pipe thread.
#include "IPipeClientEvent.h"

#include <QString>

#include <memory>

class ITransversalServicesProvider;

namespace quillonUI1 {

class ILogger;
class IPipeClient;
class IPrinterDeskEvent;

class IPrinterDesk {
public:
    virtual bool Initialize() = 0;
    virtual ~IPrinterDesk() = default;
};

class PrinterDesk : public IPrinterDesk, public IPipeClientEvent {
public:
    static constexpr int32_t kClientKind = 2026;
    static constexpr size_t kRecordCapacity = 668;

    PrinterDesk(ITransversalServicesProvider* servicesProvider, IPrinterDeskEvent* sink, const QString& pipeName);
    // Stops the pipe client and waits for its worker.
    ~PrinterDesk() override;

    // False when called again or the client does not start.
    bool Initialize() override;

    void OnProcessingData(const uint8_t* data, size_t size, std::vector<uint8_t>* answer) override;
    void OnNoCommunication() override {}

private:
    ILogger* Logger() const;

    int state_ = 0;
    ITransversalServicesProvider* servicesProvider_;
    QString pipeName_;
    std::unique_ptr<IPipeClient> client_;
    IPrinterDeskEvent* sink_;
};

class FactoryPrinterDesk {
public:
    // A new desk owned by the caller; null when it cannot be allocated.
    static std::unique_ptr<IPrinterDesk> Build(ITransversalServicesProvider* servicesProvider, IPrinterDeskEvent* sink,
                                               const QString& pipeName);
};

} // namespace quillonUI1
