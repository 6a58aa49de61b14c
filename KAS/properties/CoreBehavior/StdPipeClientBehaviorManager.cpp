#include "StdPipeClientBehaviorManager.h"

#include "BehaviorLog.h"
#include "BehaviorParameters.h"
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
    : host_(host), pipeRoot_(behaviorparameters::ValueOf(keys, values, QStringLiteral("PipeRoot"))),
      pipeId_(behaviorparameters::ValueOf(keys, values, QStringLiteral("PipeID"))) {
    behaviorlog::ClassLog(host_, kClass).Creating();
}

StdPipeClientBehaviorManager::~StdPipeClientBehaviorManager() {
    behaviorlog::ClassLog(host_, kClass).Destructing();
}

void StdPipeClientBehaviorManager::OnNotification(QString, int, QStringList) {
    behaviorlog::ClassLog(host_, kClass).Action(kLevelDebug, u"OnNotification", u"OnNotification");
}

bool StdPipeClientBehaviorManager::Initialize() {
    const behaviorlog::ClassLog log(host_, kClass);
    log.Action(kLevelDebug, u"Initialize", u"Initialize");
    if (state_ == 1) {
        return true;
    }
    const std::u16string name = u"\\\\.\\pipe\\" + (pipeRoot_ + pipeId_).toStdU16String();
    const bool pass = !pipeRoot_.isEmpty() && !pipeId_.isEmpty() && name.size() <= 511;
    if (pass) {
        pipeName_ = name;
        state_ = 1;
    }
    log.Outcome(pass, u"Initialize", u"Initialize");
    return pass;
}

QString StdPipeClientBehaviorManager::GetServiceType() {
    return QString();
}

bool StdPipeClientBehaviorManager::Post(QString& message) {
    const behaviorlog::ClassLog log(host_, kClass);
    log.Action(kLevelDebug, u"Post", u"Post");
    if (state_ != 1) {
        log.Outcome(false, u"Post", u"Post");
        return false;
    }
    const QByteArray request = message.toUtf8();
    answer_.clear();
    std::vector<uint8_t> answer;
    uint32_t answerLength = 0;
    const bool result = SendReceiveMsg(reinterpret_cast<const uint8_t*>(request.constData()),
                                       static_cast<uint32_t>(request.size()), &answer, &answerLength);
    if (result) {
        answer_ = QString::fromUtf8(reinterpret_cast<const char*>(answer.data()), static_cast<int>(answerLength));
    }
    log.Outcome(result, u"Post", u"Post");
    return result;
}

bool StdPipeClientBehaviorManager::Get(QString& message) {
    const behaviorlog::ClassLog log(host_, kClass);
    log.Action(kLevelDebug, u"Get", u"Get");
    message = answer_;
    answer_.clear();
    log.Outcome(true, u"Get", u"Get");
    return true;
}

bool StdPipeClientBehaviorManager::SendReceiveMsg(const uint8_t* request, uint32_t requestLength,
                                                  std::vector<uint8_t>* answer, uint32_t* answerLength) {
    if (state_ != 1) {
        return false;
    }
    const behaviorlog::ClassLog log(host_, kClass);
    ExchangeCompletion completion(log);
    std::unique_ptr<IServiceProviderPipeClient> client =
        FactoryServiceProviderPipeClient::Build(host_, &completion, pipeName_);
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
