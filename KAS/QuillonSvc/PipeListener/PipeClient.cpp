/*
 * Each connection lasts for one call of ManageCommunication, which opens the pipe, announces the
 * client and then blocks reading. A failure at any step returns from that call, dropping the pipe
 * object, and the thread loop pauses before opening a new one. The stop event goes into every
 * wait, so a stop request also ends an idle read.
 */
#include "PipeListener/PipeClient.h"

#include "Logger/LogLevel.h"
#include "PipeListener/FactoryPipeClient.h"
#include "PipeListener/PipeListener.h"
#include "PipeListener/PipeNames.h"
#include "PipeListener/ServicePipeOpener.h"
#include "platform/WinError.h"
#include "platform/PipeClient.h"
#include "platform/Waitable.h"

#include <new>

namespace quillon {

namespace {
constexpr const char16_t* kManage = u"quillon::PipeClient::ManageCommunication";
}

std::unique_ptr<IPipeClient> FactoryPipeClient::Build(ILogger* logger, IPipeClientEvent* owner,
                                                      const std::u16string& pipeName) {
    return std::unique_ptr<IPipeClient>(new (std::nothrow) PipeClient(logger, owner, pipeName));
}

PipeClient::PipeClient(ILogger* logger, IPipeClientEvent* owner, const std::u16string& pipeName)
    : GenericThreadManager(logger), pipeName_(BoundedPipeName(pipeName)), owner_(owner) {}

PipeClient::~PipeClient() {
    // Needed here, not left to the base class: the thread uses pipeName_ and owner_, which are
    // gone once this destructor ends.
    TerminateThread(PipeListener::kTerminateTimeoutMs);
}

int PipeClient::Start() {
    return StartThread(-1);
}

void PipeClient::Stop() {
    TerminateThread(PipeListener::kTerminateTimeoutMs);
}

void PipeClient::ThreadProcessing() {
    while (!IsStopRequested()) {
        ManageCommunication();
        // Waits on the stop event instead of sleeping, so a stop request cuts the pause short.
        platform::WaitForOne(GetStopEvent(), kReconnectPauseMs);
    }
}

void PipeClient::ManageCommunication() {
    std::unique_ptr<platform::PipeClient> pipe =
        OpenServicePipe(GetLogger(), u"PipeClient", kManage, pipeName_, GetStopEvent());
    if (!pipe) {
        return;
    }
    if (!pipe->SetReadMode(platform::PipeReadMode::Message)) {
        if (GetLogger() != nullptr) {
            GetLogger()->Log(u"[%s] [PipeClient] [fail SetNamedPipeHandleState] {%s}", kLevelInfo, kManage);
        }
        return;
    }
    // Low byte first, as PipeListener decodes it: 04 00 00 00 reads back as 4.
    const uint8_t kind[4] = {static_cast<uint8_t>(kClientKind), 0, 0, 0};
    size_t written = 0;
    if (!pipe->Write(kind, sizeof kind, &written, PipeListener::kOperationTimeoutMs, {GetStopEvent()}) ||
        written != sizeof kind) {
        return;
    }
    for (;;) {
        uint8_t message[4];
        size_t got = 0;
        // No time limit, as a quiet connection is normal. A 3-byte message fails the count and a
        // 5-byte one the read; either ends the connection.
        if (!pipe->Read(message, sizeof message, &got, platform::kInfinite, {GetStopEvent()}) ||
            got != sizeof message) {
            return;
        }
        if (owner_ != nullptr) {
            // The owner learns only that a message came, not its bytes.
            owner_->OnMessageReceived();
        }
    }
}

} // namespace quillon
