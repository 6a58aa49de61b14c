/*
 * Runs one request-and-answer exchange over a named pipe on a worker thread. StartClient keeps the
 * caller's pointers and starts the worker; Run performs the exchange through ManageCommunication,
 * writes the outcome through result_, marks the client stopped and then tells the sink. The
 * request bytes and the three output objects are borrowed, not copied, so they must stay alive
 * until the worker has ended. stopped_ is atomic because both threads write it.
 */
#include "ServiceProviderPipeClient.h"

#include "BehaviorLog.h"
#include "IServiceProviderPipeClientEvent.h"
#include "ServicePipeConnection.h"
#include "platform/Text.h"
#include "platform/WinError.h"

#include <algorithm>

using behaviorlog::kLevelDebug;
using behaviorlog::kLevelError;

namespace {

constexpr int kStopWaitMs = 15000;
constexpr int kOpenAttemptLimit = 9;
constexpr int kBelowNormal = -1;

} // namespace

ServiceProviderPipeClient::ServiceProviderPipeClient(ITransversalServicesProvider* host,
                                                     IServiceProviderPipeClientEvent* sink,
                                                     const std::u16string& pipeName)
    : GenericThreadManager(behaviorlog::LoggerOf(host)), host_(host), sink_(sink) {
    // A longer name is cut, which keeps room for the terminator: 600 units become 511 and the zero
    // goes to index 511, the last element of the array.
    const size_t units = std::min(pipeName.size(), kMaxPipeNameUnits);
    std::copy(pipeName.begin(), pipeName.begin() + static_cast<std::ptrdiff_t>(units), pipeName_);
    pipeName_[units] = u'\0';
    behaviorlog::Write(GetLogger(), u"[%s] [ServiceProviderPipeClient] [Creating] {%s}", kLevelDebug,
                       u"ServiceProviderPipeClient::ServiceProviderPipeClient");
}

ServiceProviderPipeClient::~ServiceProviderPipeClient() {
    behaviorlog::Write(GetLogger(), u"[%s] [ServiceProviderPipeClient] [Destructing] [handle: %x id: %u] {%s}",
                       kLevelDebug, GetThreadHandle(), GetThreadId(),
                       u"ServiceProviderPipeClient::~ServiceProviderPipeClient");
    TerminateThread(kStopWaitMs);
    JoinThread(); // the worker uses this object's members: it must be gone before they are
    stopped_.store(true);
    // The sink is told here even when no exchange was ever started, and a second time after a
    // finished one, so it must outlive this client and accept repeated calls.
    if (sink_ != nullptr) {
        sink_->OnProcessingData();
    }
}

bool ServiceProviderPipeClient::StartClient(const uint8_t* request, uint32_t requestLength,
                                            std::vector<uint8_t>* answer, uint32_t* answerLength, bool* result) {
    behaviorlog::Write(GetLogger(), u"[%s] [ServiceProviderPipeClient] [StartClient] {%s}", kLevelDebug,
                       u"ServiceProviderPipeClient::StartClient");
    request_ = request;
    requestLength_ = requestLength;
    answer_ = answer;
    answerLength_ = answerLength;
    result_ = result;
    // Cleared before the thread starts: a quick worker may already set it to true in Run, and
    // clearing it afterwards would show a finished client as started.
    stopped_.store(false);
    // The outputs are tested first, so a null one fails the call without starting a thread that
    // would write through it.
    if (answer_ == nullptr || answerLength_ == nullptr || result_ == nullptr || StartThread(kBelowNormal) == 0) {
        stopped_.store(true);
        behaviorlog::Write(GetLogger(), u"[%s] [ServiceProviderPipeClient] [StartClient] [fail] {%s}", kLevelError,
                           u"ServiceProviderPipeClient::StartClient");
        return false;
    }
    behaviorlog::Write(GetLogger(), u"[%s] [ServiceProviderPipeClient] [StartClient] [pass] [handle: %x id: %u] {%s}",
                       kLevelDebug, GetThreadHandle(), GetThreadId(), u"ServiceProviderPipeClient::StartClient");
    return true;
}

void ServiceProviderPipeClient::StopClient() {
    behaviorlog::Write(GetLogger(), u"[%s] [ServiceProviderPipeClient] [StopClient] [handle: %x id: %u] {%s}",
                       kLevelDebug, GetThreadHandle(), GetThreadId(), u"ServiceProviderPipeClient::StopClient");
    TerminateThread(kStopWaitMs);
    stopped_.store(true);
}

bool ServiceProviderPipeClient::IsClientStarted() {
    behaviorlog::Write(GetLogger(), u"[%s] [ServiceProviderPipeClient] [IsClientStarted] {%s}", kLevelDebug,
                       u"ServiceProviderPipeClient::IsClientStarted");
    return !stopped_.load();
}

void ServiceProviderPipeClient::Run() {
    const bool result = ManageCommunication();
    *result_ = result;
    // The outcome is written before this flag and before the sink is told, so whoever the sink
    // wakes finds both in their final state.
    stopped_.store(true);
    if (sink_ != nullptr) {
        sink_->OnProcessingData();
    }
}

bool ServiceProviderPipeClient::ManageCommunication() {
    behaviorlog::Write(GetLogger(), u"[%s] [ServiceProviderPipeClient] [ManageCommunication] [handle: %x id: %u] {%s}",
                       kLevelDebug, GetThreadHandle(), GetThreadId(),
                       u"ServiceProviderPipeClient::ManageCommunication");
    // The exchange has no time limit of its own (it lasts until the host answers or the pipe breaks); the
    // stop event ends every wait in it.
    ServicePipeConnection connection(GetStopEvent(), platform::kInfinite);
    uint32_t error = 0;
    const std::string name = platform::Utf16ToUtf8(pipeName_);
    if (connection.Open(name, kOpenAttemptLimit, &error) != ServicePipeConnection::OpenResult::Opened) {
        return false;
    }
    // The steps run strictly in this order and the first failure skips the rest; no answer is
    // awaited for a request that was not sent.
    bool done = connection.SetMessageMode() && connection.WriteClientType(ServicePipeConnection::kRequestClient) &&
                connection.SendMessage(request_, requestLength_) && connection.ReceiveAnswer(answer_);
    connection.Close();
    // The length is written only after a complete exchange; on failure the caller's variable keeps
    // its earlier value.
    if (done) {
        *answerLength_ = static_cast<uint32_t>(answer_->size());
    }
    return done;
}
