/*
 * Serves one instance of a named pipe to one client. Start makes the pipe and a thread that waits
 * for the client, tells the sink, and then sleeps while the session calls Read and Write from its
 * own thread. closeEvent_ ties the two together: Stop, or a read or write that fails, sets it, and
 * run then closes the pipe and reports the end to the sink.
 */
#include "App/PipeListener.h"

#include "App/IPipeListenerEvent.h"
#include "../../Include/PrintLog.h"

#include "platform/WinError.h"

namespace Tarn {

PipeListener::PipeListener(const std::string& pipeName, int joinTimeoutMs, IPipeListenerEvent* sink)
    : pipeName_(pipeName), joinTimeout_(joinTimeoutMs > 0 ? joinTimeoutMs : 0), sink_(sink),
      closeEvent_(platform::Event::CreateUnnamed(true, false)) {}

PipeListener::~PipeListener() {
    // The flag goes first: run wakes on the event and must already see that the sink is not to be
    // called any more.
    terminated_.store(true);
    closeEvent_->Set();
    EndThread();
}

bool PipeListener::Start() {
    if (GetState() != kStateIdle) {
        return false;
    }
    closeEvent_->Reset();
    // A pipe made by an earlier Start whose thread did not start is used again.
    if (!pipe_) {
        platform::PipeServerOptions options;
        options.type = platform::PipeType::Message;
        options.readMode = platform::PipeReadMode::Message;
        options.access = platform::PipeAccess::LocalUsers;
        options.maxInstances = platform::kPipeUnlimitedInstances;
        uint32_t error = 0;
        pipe_ = platform::PipeServer::Create(pipeName_, options, &error);
        if (!pipe_) {
            PrintLog(kLogError, u"[ThreadID: %d] [PipeListener] [Start] [cannot create pipe %S] [error %u]",
                     CurrentThreadId(), pipeName_, error);
            return false;
        }
    }
    SetShutdownTimeout(static_cast<unsigned>(joinTimeout_));
    return StartThread(0);
}

void PipeListener::Stop() {
    closeEvent_->Set();
}

void PipeListener::Terminate() {
    terminated_.store(true);
    closeEvent_->Set();
    EndThread();
}

uint32_t PipeListener::PeerPid() const {
    return pipe_ ? pipe_->PeerPid() : platform::kPipeNoPeer;
}

void PipeListener::run() {
    bool connected = false;
    for (;;) {
        connected = pipe_->Connect(platform::kInfinite, {closeEvent_.get(), StopEvent()});
        // Read at once, before another platform call can replace it. A client that connected
        // before Connect was called shows up as kErrorPipeConnected and is served like the others.
        const uint32_t error = platform::GetLastError();
        if (connected || error == platform::kErrorPipeConnected) {
            connected = true;
            break;
        }
        if (error != platform::kErrorNoData) {
            break; // stopped, or the instance is unusable
        }
        pipe_->Disconnect(); // a client came and went before the connect: the next Connect listens again
    }
    if (connected && sink_ != nullptr && !terminated_.load()) {
        sink_->OnClientConnected(this);
        sink_->OnClientSessionStart(this);
        platform::WaitForAny({closeEvent_.get(), StopEvent()}, platform::kInfinite);
    }
    closeEvent_->Set(); // a session still reading or writing returns at once
    // Close drops the client and the instance with it: the session's instance serves no other client.
    pipe_->Close();
    // Reached without a client too, when the wait for one ended early, so the sink also hears of
    // an instance that served nobody.
    if (!terminated_.load() && sink_ != nullptr) {
        sink_->OnClientDisconnected(this);
    }
}

bool PipeListener::Write(const char* data, uint32_t length, uint32_t* written) {
    *written = 0;
    size_t moved = 0;
    if (!closeEvent_->IsSignalled()) {
        // A partly written message counts as a failure: written stays 0 and the listener is
        // stopped.
        if (pipe_->Write(data, length, &moved, WriteTimeoutMs(length), {closeEvent_.get()}) && moved == length) {
            *written = static_cast<uint32_t>(moved);
            return true;
        }
        if (platform::GetLastError() == platform::kErrorSemTimeout) {
            PrintLog(kLogInformation,
                     u"[ThreadID: %d] [PipeListener] [Write] [%u bytes not read within %u ms: disconnect]",
                     CurrentThreadId(), length, WriteTimeoutMs(length));
        }
    }
    Stop();
    return false;
}

// Returns 1 when the message is complete, 0 when more of it follows, and -1 when the session is
// over. A message of 2500 bytes read with a capacity of 1024 gives 0, 0 and 1, with 1024, 1024 and
// 452 bytes.
int PipeListener::Read(char* buffer, uint32_t capacity, uint32_t* read) {
    *read = 0;
    if (closeEvent_->IsSignalled()) {
        Stop();
        return -1;
    }
    size_t got = 0;
    if (pipe_->Read(buffer, capacity, &got, kIoTimeoutMs, {closeEvent_.get()})) {
        *read = static_cast<uint32_t>(got);
        return 1;
    }
    const uint32_t error = platform::GetLastError();
    if (error == platform::kErrorMoreData) {
        *read = static_cast<uint32_t>(got);
        return 0;
    }
    if (error == platform::kErrorSemTimeout) {
        // A client that sent nothing for the time-out is disconnected; the line tells it from one that closed.
        PrintLog(kLogInformation, u"[ThreadID: %d] [PipeListener] [Read] [no bytes within %u ms: disconnect]",
                 CurrentThreadId(), kIoTimeoutMs);
    }
    Stop();
    return -1;
}

} // namespace Tarn
