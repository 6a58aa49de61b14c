/*
 * Serves one pipe client on a thread of its own. run calls ServeRequest until it returns false;
 * each call gathers one pipe message, checks its type and completeness, has it processed and
 * writes the answer. The receive buffer is shared by all requests of the session, while the
 * request's text starts empty each time. However the loop ends, run stops the listener instance,
 * whose own thread then closes the pipe.
 */
#include "TarnPipeServerConnectionSupervisor.h"

#include "DataBufferManager.h"
#include "App/IPipeListener.h"
#include "../../Include/PrintLog.h"
#include "RequestLog.h"
#include "RpcNames.h"
#include "ServiceJsonRpcRequestSupervisor.h"

#include <Poco/Exception.h>

#include <memory>
#include <new>
#include <string>

namespace Tarn {

// Serves both the log line and the error sent to the client, so the two agree.
std::string AnswerTooLargeMessage(size_t size, size_t most) {
    return "(E) Answer too large for the pipe: " + std::to_string(size) + " bytes, a pipe message carries at most " +
           std::to_string(most) + " bytes";
}

// run is this class's override and uses the object throughout, so its thread must end while the
// object is still whole.
TarnPipeServerConnectionSupervisor::~TarnPipeServerConnectionSupervisor() {
    EndThread();
}

void TarnPipeServerConnectionSupervisor::run() {
    PrintLog(kLogInformation, u"[ThreadID: %d] [TarnPipeServerConnectionSupervisor] [Client connection from pipe]",
             CurrentThreadId());
    PrintLog(kLogDebug, u"[ThreadID: %d] [TarnPipeServerConnectionSupervisor] [run] [begin client session]",
             CurrentThreadId());
    try {
        std::vector<char> receiveBuffer(config_.receiveBufferSize);
        while (ServeRequest(receiveBuffer)) {
        }
    } catch (const std::bad_alloc&) {
        PrintLog(kLogError, u"[ThreadID: %d] [TarnPipeServerConnectionSupervisor] [run] [session initialization error]",
                 CurrentThreadId());
    } catch (const Poco::Exception&) {
        PrintLog(kLogError, u"[ThreadID: %d] [TarnPipeServerConnectionSupervisor] [run] [fail]", CurrentThreadId());
    }
    // Release the instance: it closes and the server disposes of it (and of this session).
    instance_->Stop();
    PrintLog(kLogDebug, u"[ThreadID: %d] [TarnPipeServerConnectionSupervisor] [run] [end client session]",
             CurrentThreadId());
}

// True means that the session goes on, even if this request got no answer; false ends it.
bool TarnPipeServerConnectionSupervisor::ServeRequest(std::vector<char>& receiveBuffer) {
    DataBufferManager buffer;
    // The supervisor gets the buffer while it is still empty and looks at it once the message is
    // in. Being declared second, it is also destroyed before the buffer.
    ServiceJsonRpcRequestSupervisor supervisor(&buffer, registry_);
    supervisor.SetCallerLocal(true); // pipe clients are processes of this machine
    for (;;) {
        uint32_t got = 0;
        const int result = instance_->Read(receiveBuffer.data(), static_cast<uint32_t>(receiveBuffer.size()), &got);
        if (result == -1) {
            PrintLog(kLogDebug, u"[ThreadID: %d] [TarnPipeServerConnectionSupervisor] [run] [client disconnect]",
                     CurrentThreadId());
            return false;
        }
        PrintLog(kLogDebug, u"[ThreadID: %d] [TarnPipeServerConnectionSupervisor] [run] [read %d bytes]",
                 CurrentThreadId(), got);
        // Checked before the append, so the stored request never exceeds the cap. With a cap of
        // 16777216 and 16776192 bytes stored, a piece of 1024 still fits; one byte more would be
        // refused.
        if (buffer.GetBuffer().size() + got > config_.maxRequestSize) {
            PrintLog(kLogError,
                     u"[ThreadID: %d] [TarnPipeServerConnectionSupervisor] [run] [request larger than %u bytes]",
                     CurrentThreadId(), config_.maxRequestSize);
            const std::string answer = ServiceJsonRpcRequestSupervisor::BuildErrorResponse(kCodeInvalidRequest);
            uint32_t written = 0;
            instance_->Write(answer.data(), static_cast<uint32_t>(answer.size()), &written);
            // The rest of the message may still be in the pipe, and the next read would take it
            // for a new request, so the session ends whether or not the error was delivered.
            return false;
        }
        buffer.Append(receiveBuffer.data(), got);
        if (result == 1) {
            break; // the pipe message is complete
        }
    }
    PrintLog(kLogDebug, u"[ThreadID: %d] [TarnPipeServerConnectionSupervisor] [Check if request type is valid]",
             CurrentThreadId());
    // Runs on the whole message. A wrong type ends the session without an answer.
    if (!supervisor.IsRequestTypeValid()) {
        PrintLog(kLogDebug,
                 u"[ThreadID: %d] [TarnPipeServerConnectionSupervisor] [Check if request type is valid] [no]",
                 CurrentThreadId());
        return false;
    }
    PrintLog(kLogDebug, u"[ThreadID: %d] [TarnPipeServerConnectionSupervisor] [Check if request type is valid] [yes]",
             CurrentThreadId());
    PrintLog(kLogDebug, u"[ThreadID: %d] [TarnPipeServerConnectionSupervisor] [Check if request is complete]",
             CurrentThreadId());
    // A request must arrive whole in one pipe message.
    if (!supervisor.IsRequestComplete()) {
        PrintLog(kLogDebug, u"[ThreadID: %d] [TarnPipeServerConnectionSupervisor] [Check if request complete] [no]",
                 CurrentThreadId());
        return false;
    }
    PrintLog(kLogDebug, u"[ThreadID: %d] [TarnPipeServerConnectionSupervisor] [Check if request is complete] [yes]",
             CurrentThreadId());
    try {
        if (config_.logRequest) {
            LogRequestText(buffer.GetBuffer());
        }
        PrintLog(kLogInformation, u"[ThreadID: %d] [TarnPipeServerConnectionSupervisor] [Process request]",
                 CurrentThreadId());
        std::string answer;
        supervisor.ProcessRequest(answer);
        // The request has been processed by now, so its effects stand; only the answer is replaced
        // by a short error.
        if (answer.size() > config_.maxAnswerSize) {
            PrintLog(kLogError, u"[ThreadID: %d] [TarnPipeServerConnectionSupervisor] [Send request response] [%S]",
                     CurrentThreadId(), AnswerTooLargeMessage(answer.size(), config_.maxAnswerSize));
            const size_t size = answer.size();
            answer = std::string(); // its memory goes before the error's is taken
            answer = supervisor.BuildErrorForAnswered(kCodeAnswerTooLarge,
                                                      AnswerTooLargeMessage(size, config_.maxAnswerSize));
        }
        // Comes after the size check, so the log shows the text that is really sent, including a
        // substituted error.
        if (config_.logRequest) {
            LogAnswerText(answer);
        }
        if (IsLogged(kLogInformation)) { // the head of the answer is taken only for a line that is written
            PrintLog(kLogInformation,
                     u"[ThreadID: %d] [TarnPipeServerConnectionSupervisor] [Send request response] [%d bytes] [%S]",
                     CurrentThreadId(), answer.size(), LogHead(answer));
        }
        uint32_t written = 0;
        // A failed write has already stopped the listener, so there is no point in reading on.
        if (!instance_->Write(answer.data(), static_cast<uint32_t>(answer.size()), &written) ||
            written != answer.size()) {
            PrintLog(kLogError, u"[ThreadID: %d] [TarnPipeServerConnectionSupervisor] [Send request response] [fail]",
                     CurrentThreadId());
            return false;
        }
    } catch (const Poco::Exception& e) {
        // No answer for this request; the session reads the next one.
        PrintLog(kLogError, u"[ThreadID: %d] [TarnPipeServerConnectionSupervisor] [Process request] [fail] [%S]",
                 CurrentThreadId(), e.displayText());
    }
    return true;
}

} // namespace Tarn
