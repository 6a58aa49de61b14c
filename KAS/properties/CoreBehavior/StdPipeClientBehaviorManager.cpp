#include "StdPipeClientBehaviorManager.h"

#include "BehaviorLog.h"
#include "FactoryServiceProviderPipeClient.h"
#include "IServiceProviderPipeClient.h"
#include "IServiceProviderPipeClientEvent.h"
#include "criticalsection/AutoCriticalSection.h"
#include "criticalsection/CriticalSection.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <chrono>
#include <thread>

using behaviorlog::kLevelDebug;

namespace {

const char16_t kClass[] = u"StdPipeClientBehaviorManager";
constexpr std::chrono::milliseconds kPollInterval(10);

// The end of one exchange, told by the request client's worker and seen by the waiting thread under the
// completion lock. One a Post, so a nested Post waits for its own.
class ExchangeCompletion : public IServiceProviderPipeClientEvent {
public:
    explicit ExchangeCompletion(const behaviorlog::ClassLog& log) : log_(log) {}

    void OnProcessingData() override {
        log_.Action(kLevelDebug, u"OnProcessingData", u"OnProcessingData");
        criticalsection::AutoCriticalSection lock(&section_);
        done_ = true;
    }

    bool IsDone() {
        criticalsection::AutoCriticalSection lock(&section_);
        return done_;
    }

private:
    const behaviorlog::ClassLog& log_;
    criticalsection::CriticalSection section_;
    bool done_ = false;
};

} // namespace

StdPipeClientBehaviorManager::StdPipeClientBehaviorManager(ITransversalServicesProvider* host, const QStringList& keys,
                                                           const QStringList& values)
    : GenericPipeTransport(host, kClass, keys, values) {}

StdPipeClientBehaviorManager::~StdPipeClientBehaviorManager() = default;

bool StdPipeClientBehaviorManager::Post(QString& message) {
    Log().Action(kLevelDebug, u"Post", u"Post");
    if (!IsInitialized()) {
        Log().Outcome(false, u"Post", u"Post");
        return false;
    }
    const QByteArray request = message.toUtf8();
    SetAnswer(QString());
    std::vector<uint8_t> answer;
    uint32_t answerLength = 0;
    const bool result = SendReceiveMsg(reinterpret_cast<const uint8_t*>(request.constData()),
                                       static_cast<uint32_t>(request.size()), &answer, &answerLength);
    if (result) {
        SetAnswer(QString::fromUtf8(reinterpret_cast<const char*>(answer.data()), static_cast<int>(answerLength)));
    }
    Log().Outcome(result, u"Post", u"Post");
    return result;
}

bool StdPipeClientBehaviorManager::SendReceiveMsg(const uint8_t* request, uint32_t requestLength,
                                                  std::vector<uint8_t>* answer, uint32_t* answerLength) {
    if (!IsInitialized()) {
        return false;
    }
    const behaviorlog::ClassLog& log = Log();
    ExchangeCompletion completion(log);
    std::unique_ptr<IServiceProviderPipeClient> client =
        FactoryServiceProviderPipeClient::Build(Host(), &completion, PipeName());
    if (!client) {
        return false;
    }
    bool result = false;
    bool outcome = false;
    if (client->StartClient(request, requestLength, answer, answerLength, &result)) {
        for (;;) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            log.Action(kLevelDebug, u"SendReceiveMsg] [Loop", u"SendReceiveMsg");
            if (completion.IsDone()) {
                break;
            }
            std::this_thread::sleep_for(kPollInterval);
        }
        client->StopClient();
        outcome = result;
    }
    client.reset(); // tells the completion once more; it outlives the client
    return outcome;
}
