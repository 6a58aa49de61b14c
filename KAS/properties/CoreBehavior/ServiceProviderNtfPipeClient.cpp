/*
 * Subscribes to a services pipe on a worker thread and hands each pushed message to the sink as a
 * list of strings. StartClient stores the subscription and starts the thread, whose Run calls
 * ManageCommunication: open the pipe, set message mode, write the client type, send the
 * subscription, read its answer, then loop over the pushes. The flag stopped_ is shared by both
 * threads and is cleared here only after the answer was received in full. A stop, a failed step or
 * a broken pipe ends the worker's loop, and Run sets the flag again.
 */
#include "ServiceProviderNtfPipeClient.h"

#include "BehaviorLog.h"
#include "IServiceProviderNtfPipeClientEvent.h"
#include "ServicePipeConnection.h"
#include "platform/Text.h"

#include <QByteArray>
#include <QStringList>
#include <algorithm>
#include <vector>

using behaviorlog::kLevelDebug;
using behaviorlog::kLevelError;

namespace {

constexpr int kStopWaitMs = 15000;
// For a pipe that stays missing this allows 18 pauses of 500 ms, so 19 openings over about 9 s.
constexpr int kOpenAttemptLimit = 18;
constexpr int kBelowNormal = -1;
// A write waits at most 100 steps of 100 ms for the host to take the frame.
constexpr uint32_t kWriteTimeoutMs = 100 * 100;

} // namespace

ServiceProviderNtfPipeClient::ServiceProviderNtfPipeClient(ITransversalServicesProvider* host,
                                                           IServiceProviderNtfPipeClientEvent* sink,
                                                           const std::u16string& pipeName)
    : GenericThreadManager(behaviorlog::LoggerOf(host)), host_(host), sink_(sink) {
    // One place after the copied units is kept for the terminating zero, so a longer name is cut
    // to kMaxPipeNameUnits units.
    const size_t units = std::min(pipeName.size(), kMaxPipeNameUnits);
    std::copy(pipeName.begin(), pipeName.begin() + static_cast<std::ptrdiff_t>(units), pipeName_);
    pipeName_[units] = u'\0';
    behaviorlog::Write(GetLogger(), u"[%s] [ServiceProviderNtfPipeClient] [Creating] {%s}", kLevelDebug,
                       u"ServiceProviderNtfPipeClient::ServiceProviderNtfPipeClient");
}

ServiceProviderNtfPipeClient::~ServiceProviderNtfPipeClient() {
    behaviorlog::Write(GetLogger(), u"[%s] [ServiceProviderNtfPipeClient] [Destructing] [handle: %x id: %u] {%s}",
                       kLevelDebug, GetThreadHandle(), GetThreadId(),
                       u"ServiceProviderNtfPipeClient::~ServiceProviderNtfPipeClient");
    // The worker must be gone before the members are, because it reads pipeName_, subscription_
    // and sink_. If it outlasts the 15 s, for instance inside a long sink call, JoinThread goes on
    // waiting without limit.
    TerminateThread(kStopWaitMs);
    JoinThread();
    stopped_.store(true);
}

bool ServiceProviderNtfPipeClient::StartClient(const QString& subscription) {
    behaviorlog::Write(GetLogger(), u"[%s] [ServiceProviderNtfPipeClient] [StartClient] {%s}", kLevelDebug,
                       u"ServiceProviderNtfPipeClient::StartClient");
    // Stored before the thread starts, because the worker reads it as soon as the pipe is ready.
    subscription_ = subscription;
    if (StartThread(kBelowNormal) == 0) {
        behaviorlog::Write(GetLogger(), u"[%s] [ServiceProviderNtfPipeClient] [StartClient] [fail] {%s}", kLevelError,
                           u"ServiceProviderNtfPipeClient::StartClient");
        return false;
    }
    behaviorlog::Write(GetLogger(),
                       u"[%s] [ServiceProviderNtfPipeClient] [StartClient] [pass] [handle: %x id: %u] {%s}",
                       kLevelDebug, GetThreadHandle(), GetThreadId(), u"ServiceProviderNtfPipeClient::StartClient");
    return true;
}

void ServiceProviderNtfPipeClient::StopClient() {
    behaviorlog::Write(GetLogger(), u"[%s] [ServiceProviderNtfPipeClient] [StopClient] [handle: %x id: %u] {%s}",
                       kLevelDebug, GetThreadHandle(), GetThreadId(), u"ServiceProviderNtfPipeClient::StopClient");
    // The stop event releases a worker blocked in a pipe call, but a sink call in progress has to
    // return by itself. Call this from the owner's thread, not from the sink, where the worker
    // would be waiting for itself.
    TerminateThread(kStopWaitMs);
    stopped_.store(true);
}

bool ServiceProviderNtfPipeClient::IsClientStarted() {
    behaviorlog::Write(GetLogger(), u"[%s] [ServiceProviderNtfPipeClient] [IsClientStarted] {%s}", kLevelDebug,
                       u"ServiceProviderNtfPipeClient::IsClientStarted");
    return !stopped_.load();
}

void ServiceProviderNtfPipeClient::Run() {
    ManageCommunication();
    // Setting the flag here covers each early return of ManageCommunication, so none of them has
    // to do it.
    stopped_.store(true);
}

void ServiceProviderNtfPipeClient::LogOpenFailure(int code, uint32_t error) {
    const char16_t* method = u"ServiceProviderNtfPipeClient::ManageCommunication";
    // Code 1 stands for a pipe that was not found, where the system error would add nothing, so
    // its line leaves the number out.
    if (code == 1) {
        behaviorlog::Write(
            GetLogger(), u"[%s] [ServiceProviderNtfPipeClient] [ManageCommunication] [code 1] [handle: %x id: %u] {%s}",
            kLevelError, GetThreadHandle(), GetThreadId(), method);
        return;
    }
    // Adding the code to u'0' gives a single character, which works for 0 to 9: code 3 becomes
    // "[code 3]". The %d after it takes the system error.
    const std::u16string format = u"[%s] [ServiceProviderNtfPipeClient] [ManageCommunication] [code " +
                                  std::u16string(1, static_cast<char16_t>(u'0' + code)) +
                                  u"] [%d] [handle: %x id: %u] {%s}";
    behaviorlog::Write(GetLogger(), format, kLevelError, error, GetThreadHandle(), GetThreadId(), method);
}

void ServiceProviderNtfPipeClient::ManageCommunication() {
    const char16_t* method = u"ServiceProviderNtfPipeClient::ManageCommunication";
    behaviorlog::Write(GetLogger(),
                       u"[%s] [ServiceProviderNtfPipeClient] [ManageCommunication] [handle: %x id: %u] {%s}",
                       kLevelDebug, GetThreadHandle(), GetThreadId(), method);
    ServicePipeConnection connection(GetStopEvent(), kWriteTimeoutMs);
    uint32_t error = 0;
    switch (connection.Open(platform::Utf16ToUtf8(pipeName_), kOpenAttemptLimit, &error)) {
    case ServicePipeConnection::OpenResult::Opened:
        break;
    case ServicePipeConnection::OpenResult::NotFound:
        LogOpenFailure(1, error);
        return;
    case ServicePipeConnection::OpenResult::OpenFailed:
        LogOpenFailure(2, error);
        return;
    case ServicePipeConnection::OpenResult::WaitFailed:
        LogOpenFailure(3, error);
        return;
    case ServicePipeConnection::OpenResult::BusyTimeout:
        LogOpenFailure(4, error);
        return;
    // A requested stop is no failure, so it ends the worker without an error line.
    case ServicePipeConnection::OpenResult::Stopped:
        return;
    }
    behaviorlog::Write(
        GetLogger(),
        u"[%s] [ServiceProviderNtfPipeClient] [ManageCommunication] [PIPE] [opened] [handle: %x id: %u] {%s}",
        kLevelDebug, GetThreadHandle(), GetThreadId(), method);
    // In message mode one read returns at most one message, which ReadFrame relies on when it
    // expects each read to give exactly one frame.
    if (!connection.SetMessageMode()) {
        behaviorlog::Write(GetLogger(),
                           u"[%s] [ServiceProviderNtfPipeClient] [ManageCommunication] [fail SetNamedPipeHandleState] "
                           u"[handle: %x id: %u] {%s}",
                           kLevelError, GetThreadHandle(), GetThreadId(), method);
        connection.Close();
        return;
    }
    const QByteArray subscription = subscription_.toUtf8();
    std::vector<uint8_t> buffer;
    // The order matters, since the client type must be the first thing written, and the chain ends
    // at the first step that fails. An empty subscription fails in SendMessage because it has no
    // frame, so the push loop is not reached.
    if (!connection.WriteClientType(ServicePipeConnection::kNotificationClient) ||
        !connection.SendMessage(reinterpret_cast<const uint8_t*>(subscription.constData()),
                                static_cast<uint32_t>(subscription.size())) ||
        !connection.ReceiveAnswer(&buffer)) {
        connection.Close();
        return;
    }
    buffer.clear(); // the subscription's answer is not used
    // Cleared only now because until the answer came the host could still refuse the subscription.
    stopped_.store(false);
    // The frames are echoed inside ReceivePush, so the host has its acknowledgements before the
    // sink sees the values. A malformed message ends the loop just as a stop or a broken pipe
    // does; there is no reconnection, and a new StartClient is needed.
    while (connection.ReceivePush(&buffer)) {
        if (sink_ != nullptr) {
            const QByteArray base64(reinterpret_cast<const char*>(buffer.data()), static_cast<int>(buffer.size()));
            // The payload is base64 of UTF-8 text with semicolons between the values. "YTs7Yg=="
            // decodes to "a;;b" and gives the three values "a", "" and "b"; empty parts are kept
            // so that later values hold their positions.
            QStringList values = QString::fromUtf8(QByteArray::fromBase64(base64)).split(u';', Qt::KeepEmptyParts);
            sink_->OnProcessingData(&values);
        }
        buffer.clear();
    }
    connection.Close();
}
