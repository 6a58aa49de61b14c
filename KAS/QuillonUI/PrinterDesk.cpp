/*
 * Connects one printer item to the notification pipe: each message goes to the sink, and the
 * sink's result goes back as the answer. Initialize starts the pipe client, whose worker thread
 * then calls OnProcessingData until the destructor stops it. state_ is 0 before a successful
 * start, 1 while the client runs and 2 during destruction.
 */
#include "PrinterDesk.h"

#include "../properties/Include/ILogger.h"
#include "IPrinterDeskEvent.h"
#include "../properties/Include/ITransversalServicesProvider.h"
#include "../properties/Include/LogLevel.h"
#include "PipeClient.h"
#include "centrepipes/LittleEndian.h"

#include <new>

namespace quillonUI1 {

std::unique_ptr<IPrinterDesk> FactoryPrinterDesk::Build(ITransversalServicesProvider* servicesProvider,
                                                        IPrinterDeskEvent* sink, const QString& pipeName) {
    if (servicesProvider != nullptr && servicesProvider->GetLogger() != nullptr) {
        servicesProvider->GetLogger()->Log(u"[%s] [IPrinterDesk] [Building] {%s}", kLevelInfo,
                                           u"quillonUI1::FactoryPrinterDesk::Build");
    }
    return std::unique_ptr<IPrinterDesk>(new (std::nothrow) PrinterDesk(servicesProvider, sink, pipeName));
}

PrinterDesk::PrinterDesk(ITransversalServicesProvider* servicesProvider, IPrinterDeskEvent* sink,
                         const QString& pipeName)
    : servicesProvider_(servicesProvider), pipeName_(pipeName), sink_(sink) {
    if (ILogger* logger = Logger()) {
        logger->Log(u"[%s] [PrinterDesk] [Creating] {%s}", kLevelInfo, u"quillonUI1::PrinterDesk::PrinterDesk");
    }
}

PrinterDesk::~PrinterDesk() {
    if (ILogger* logger = Logger()) {
        logger->Log(u"[%s] [PrinterDesk] [Destructing] {%s}", kLevelInfo, u"quillonUI1::PrinterDesk::~PrinterDesk");
    }
    // The client is stopped first because its worker uses sink_ and this object until Stop
    // returns.
    if (state_ == 1) {
        state_ = 2;
        client_->Stop();
        client_.reset();
    }
}

ILogger* PrinterDesk::Logger() const {
    return servicesProvider_ != nullptr ? servicesProvider_->GetLogger() : nullptr;
}

bool PrinterDesk::Initialize() {
    if (ILogger* logger = Logger()) {
        logger->Log(u"[%s] [PrinterDesk] [Initialize] {%s}", kLevelInfo, u"quillonUI1::PrinterDesk::Initialize");
    }
    if (state_ != 0) {
        return false;
    }
    client_ = FactoryPipeClient::Build(Logger(), this, pipeName_);
    // Any length up to kRecordCapacity is accepted, and every message is answered. If building or
    // starting fails, the client is dropped and state_ stays 0, so another call may try again.
    if (client_ == nullptr ||
        client_->Start(kClientKind, 2000, PipeClient::kAnswerAlways, PipeClient::kSizeAny, kRecordCapacity) == 0) {
        client_.reset();
        return false;
    }
    state_ = 1;
    return true;
}

void PrinterDesk::OnProcessingData(const uint8_t* data, size_t size, std::vector<uint8_t>* answer) {
    // The sink runs on the pipe thread, and the server waits for its answer; without a sink the
    // result is 0.
    const int32_t taken = sink_ != nullptr ? sink_->OnNotification(data, size) : 0;
    const auto bytes = centrepipes::Le32Bytes(taken);
    // The answer is filled even for a result of 0, because an empty one would make the client end
    // the connection. A result of 1 is sent as 01 00 00 00.
    answer->assign(bytes.begin(), bytes.end());
}

} // namespace quillonUI1
