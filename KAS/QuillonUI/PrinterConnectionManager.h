#pragma once
// The program-wide client of the notification pipe: reads the 968-byte records of client kind 5 and
// announces each as NotificationReceived (action 1: the printer joined the supervised set, 2: it left), or
// NoCommunication when the pipe cannot be reached.
//
// Both signals are emitted on the pipe's worker thread with values, not pointers: connect them queued, so
// the worker never waits for the GUI thread (which may be waiting for the worker in its destruction) and
// records are handled one at a time in pipe order.
#include "IPipeClientEvent.h"
#include "IPrinterConnectionManager.h"

#include <QString>

#include <memory>

class ITransversalServicesProvider;

namespace quillonUI1 {

class ILogger;
class IPipeClient;

class PrinterConnectionManager : public IPrinterConnectionManager, public IPipeClientEvent {
    Q_OBJECT

public:
    static constexpr int32_t kClientKind = 5;
    static constexpr int kReconnectDelayMs = 2000;

    // The provider is not owned (only its logger is used); pipeName is "\\.\pipe\NAME".
    PrinterConnectionManager(ITransversalServicesProvider* servicesProvider, const QString& pipeName);
    // Stops the client and waits for its worker.
    ~PrinterConnectionManager() override;

    // False when called again; the connection is made in the background.
    bool Initialize() override;

    void OnProcessingData(const uint8_t* data, size_t size, std::vector<uint8_t>* answer) override;
    void OnNoCommunication() override;

signals:
    void NotificationReceived(int action, int printerDrvType, int printerPortType, QString printerName,
                              QString printerID);
    void NoCommunication();

private:
    ILogger* Logger() const;

    int state_ = 0;
    ITransversalServicesProvider* servicesProvider_;
    QString pipeName_;
    std::unique_ptr<IPipeClient> client_;
};

class FactoryPrinterConnectionManager {
public:
    // A new manager owned by the caller; null when it cannot be allocated.
    static std::unique_ptr<IPrinterConnectionManager> Build(ITransversalServicesProvider* servicesProvider,
                                                            const QString& pipeName);
};

} // namespace quillonUI1
