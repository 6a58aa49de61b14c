/*
 * Turns the records of the notification pipe into Qt signals. Initialize builds a pipe client with
 * this object as its sink; the client's worker then calls back with each message, which is
 * decoded, logged and emitted. state_ goes from 0 to 1 once the client runs and to 2 when the
 * destructor begins to stop it. A failed start leaves it at 0, so Initialize can be tried again.
 * The logger is fetched through the provider at each use, and either may be null.
 */
#include "PrinterConnectionManager.h"

#include "../properties/Include/ILogger.h"
#include "../properties/Include/ITransversalServicesProvider.h"
#include "../properties/Include/LogLevel.h"
#include "centrepipes/NotificationRecords.h"
#include "PipeClient.h"

#include <new>

namespace quillonUI1 {

namespace {
constexpr char16_t kProcessing[] = u"quillonUI1::PrinterConnectionManager::OnProcessingData";
}

std::unique_ptr<IPrinterConnectionManager>
FactoryPrinterConnectionManager::Build(ITransversalServicesProvider* servicesProvider, const QString& pipeName) {
    if (servicesProvider != nullptr && servicesProvider->GetLogger() != nullptr) {
        servicesProvider->GetLogger()->Log(u"[%s] [IPrinterConnectionManager] [Building] {%s}", kLevelInfo,
                                           u"quillonUI1::FactoryPrinterConnectionManager::Build");
    }
    // When the allocation fails, the nothrow form yields null and the constructor does not run.
    return std::unique_ptr<IPrinterConnectionManager>(new (std::nothrow)
                                                          PrinterConnectionManager(servicesProvider, pipeName));
}

PrinterConnectionManager::PrinterConnectionManager(ITransversalServicesProvider* servicesProvider,
                                                   const QString& pipeName)
    : servicesProvider_(servicesProvider), pipeName_(pipeName) {
    if (ILogger* logger = Logger()) {
        logger->Log(u"[%s] [PrinterConnectionManager] [Creating] {%s}", kLevelInfo,
                    u"quillonUI1::PrinterConnectionManager::PrinterConnectionManager");
    }
}

PrinterConnectionManager::~PrinterConnectionManager() {
    if (ILogger* logger = Logger()) {
        logger->Log(u"[%s] [PrinterConnectionManager] [Destructing] {%s}", kLevelInfo,
                    u"quillonUI1::PrinterConnectionManager::~PrinterConnectionManager");
    }
    // Only state 1 has a running client. It is stopped before any member goes away, because the
    // worker calls into this object until Stop returns.
    if (state_ == 1) {
        state_ = 2;
        client_->Stop();
        client_.reset();
    }
}

ILogger* PrinterConnectionManager::Logger() const {
    return servicesProvider_ != nullptr ? servicesProvider_->GetLogger() : nullptr;
}

bool PrinterConnectionManager::Initialize() {
    if (ILogger* logger = Logger()) {
        logger->Log(u"[%s] [PrinterConnectionManager] [Initialize] {%s}", kLevelInfo,
                    u"quillonUI1::PrinterConnectionManager::Initialize");
    }
    if (state_ != 0) {
        return false;
    }
    client_ = FactoryPipeClient::Build(Logger(), this, pipeName_);
    // Mode 1 is not kAnswerAlways, so nothing is written back after a message. With kSizeExact, a
    // message shorter than the record ends the connection, and the client reconnects after
    // kReconnectDelayMs.
    if (client_ == nullptr || client_->Start(kClientKind, kReconnectDelayMs, 1, PipeClient::kSizeExact,
                                             centrepipes::kQLUINotificationSize) == 0) {
        // Drops the client that did not start; state_ is still 0, so a later call builds a new
        // one.
        client_.reset();
        return false;
    }
    state_ = 1;
    return true;
}

// Runs on the pipe's worker thread. The answer is left untouched, since this client does not send
// one.
void PrinterConnectionManager::OnProcessingData(const uint8_t* data, size_t size, std::vector<uint8_t>*) {
    centrepipes::QLUINotification record;
    // The texts are taken within their fields, whatever the bytes after them hold.
    if (!centrepipes::QLUINotification::Decode(std::vector<uint8_t>(data, data + size), &record)) {
        return;
    }
    if (ILogger* logger = Logger()) {
        logger->Log(u"[%s] [PrinterConnectionManager] [OnProcessingData] {%s}", kLevelDebug, kProcessing);
        logger->Log(u"[%s] [PrinterConnectionManager] [OnProcessingData] [actionId          = %d] {%s}", kLevelDebug,
                    record.actionId, kProcessing);
        logger->Log(u"[%s] [PrinterConnectionManager] [OnProcessingData] [printerDrvTypeID  = %d] {%s}", kLevelDebug,
                    record.printerDrvTypeID, kProcessing);
        logger->Log(u"[%s] [PrinterConnectionManager] [OnProcessingData] [printerPortTypeID = %d] {%s}", kLevelDebug,
                    record.printerPortTypeID, kProcessing);
        logger->Log(u"[%s] [PrinterConnectionManager] [OnProcessingData] [printerName       = %s] {%s}", kLevelDebug,
                    record.printerName.c_str(), kProcessing);
        logger->Log(u"[%s] [PrinterConnectionManager] [OnProcessingData] [printerID         = %s] {%s}", kLevelDebug,
                    record.printerID.c_str(), kProcessing);
    }
    // The strings are built as independent copies, so a queued slot can still use them after the
    // record is gone.
    emit NotificationReceived(record.actionId, record.printerDrvTypeID, record.printerPortTypeID,
                              QString::fromStdU16String(record.printerName),
                              QString::fromStdU16String(record.printerID));
}

// Comes on the worker thread, once for each round that fails to open or set up the pipe. The
// client keeps trying, so the signal can repeat.
void PrinterConnectionManager::OnNoCommunication() {
    emit NoCommunication();
}

} // namespace quillonUI1
