#include "StdPipeClientBehaviorManager.h"

#include "BehaviorLog.h"
#include "FactoryServiceProviderPipeClient.h"
#include "IServiceProviderPipeClient.h"
#include "IServiceProviderPipeClientEvent.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <chrono>
#include <condition_variable>
#include <mutex>

using behaviorlog::kLevelDebug;

namespace {

const char16_t kClass[] = u"StdPipeClientBehaviorManager";
constexpr std::chrono::milliseconds kPollInterval(10);

// The end of one exchange, told by the request client's worker and seen by the waiting thread under the
// completion lock. One a Post, so a nested Post waits for its own. The waiting thread sleeps between two
// rounds of events until the end is told or the poll interval has passed, so an answer is taken as soon as it
// arrives and the GUI thread's events are still processed every interval.
class ExchangeCompletion : public IServiceProviderPipeClientEvent {
public:
    explicit ExchangeCompletion(const behaviorlog::ClassLog& log) : log_(log) {}

    void OnProcessingData() override {
        log_.Action(kLevelDebug, u"OnProcessingData", u"OnProcessingData");
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        told_.notify_all();
    }

    bool IsDone() {
        std::lock_guard<std::mutex> lock(mutex_);
        return done_;
    }

    // True once the end was told; waits at most interval for it.
    bool WaitDone(std::chrono::milliseconds interval) {
        std::unique_lock<std::mutex> lock(mutex_);
        return told_.wait_for(lock, interval, [this] { return done_; });
    }

private:
    const behaviorlog::ClassLog& log_;
    std::mutex mutex_;
    std::condition_variable told_;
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
            if (completion.WaitDone(kPollInterval)) {
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                break;
            }
        }
        client->StopClient();
        outcome = result;
    }
    client.reset(); // tells the completion once more; it outlives the client
    return outcome;
}
