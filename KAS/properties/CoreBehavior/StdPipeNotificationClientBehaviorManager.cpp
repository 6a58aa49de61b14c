/*
 * Turns connect and disconnect messages into starts and stops of one notification pipe client, and
 * the client's pushes into a Qt signal. Post remembers the service type and notification type of
 * the message, because a push brings only values; OnProcessingData, called on the client's worker,
 * adds the remembered types and emits SignalNotification. Those two types are shared between the
 * threads and are accessed under typesMutex_.
 */
#include "StdPipeNotificationClientBehaviorManager.h"

#include "serialization/BehaviorBodyMsg.h"
#include "serialization/BehaviorHeaderMsg.h"
#include "BehaviorLog.h"
#include "serialization/BehaviorMessageText.h"
#include "FactoryServiceProviderNtfPipeClient.h"
#include "IServiceProviderNtfPipeClient.h"

using behaviorlog::kLevelDebug;

namespace {

const char16_t kClass[] = u"StdPipeNotificationClientBehaviorManager";
constexpr int kConnectNotification = 16;    // M_CONNECTNTF
constexpr int kDisconnectNotification = 17; // M_DISCONNECTNTF

} // namespace

StdPipeNotificationClientBehaviorManager::StdPipeNotificationClientBehaviorManager(ITransversalServicesProvider* host,
                                                                                   const QStringList& keys,
                                                                                   const QStringList& values)
    : GenericPipeTransport(host, kClass, keys, values) {}

// The client's worker calls back into this object, so it is stopped and deleted while the mutex
// and the remembered types still exist; member destruction starts only after this body.
StdPipeNotificationClientBehaviorManager::~StdPipeNotificationClientBehaviorManager() {
    if (client_) {
        client_->StopClient();
        client_.reset();
    }
}

bool StdPipeNotificationClientBehaviorManager::PrepareClient() {
    // The client gets this object as its event sink and so must not outlive it. Null means the
    // factory refused, and the preparation fails.
    client_ = FactoryServiceProviderNtfPipeClient::Build(Host(), this, PipeName());
    return client_ != nullptr;
}

bool StdPipeNotificationClientBehaviorManager::Post(QString& message) {
    const behaviorlog::ClassLog& log = Log();
    log.Action(kLevelDebug, u"Post", u"Post");
    bool result = false;
    if (IsInitialized()) {
        std::unique_ptr<BehaviorHeaderMsg> header = serialization::ReadHeader(message);
        if (header != nullptr) {
            const QString serviceType = header->GetServiceType();
            {
                // A worker that is still running may read the types at this moment. The lock
                // covers just the assignment, not the parsing or the start of the client.
                std::lock_guard<std::mutex> lock(typesMutex_);
                serviceType_ = serviceType;
            }
            // The tag is also the test for a supported service: for a type other than the two
            // below it stays null, and Post returns false.
            const char16_t* tag = nullptr;
            if (serviceType == QLatin1String("SingleSetting")) {
                tag = u"Post] [ServiceType1";
            } else if (serviceType == QLatin1String("Info01")) {
                tag = u"Post] [ServiceType2";
            }
            if (tag != nullptr) {
                log.Action(kLevelDebug, tag, u"Post");
                std::unique_ptr<BehaviorBodyMsg> body = serialization::ReadBody(message);
                // Keys and values are parallel lists, so the key's position selects its value. A
                // missing key gives -1 and the message is refused; a key without a value reads as
                // an empty text and thus as type 0.
                const int index = header->GetParamKeys().indexOf(QLatin1String(BehaviorHeaderMsg::kNotificationType));
                if (body != nullptr && index >= 0 && body->GetMsgType() == BehaviorBodyMsg::kRequest) {
                    const int type = header->GetParamValues().value(index).toInt(); // 0 when not a number
                    {
                        // Stored before StartClient, so that the first push already finds the type
                        // it belongs to.
                        std::lock_guard<std::mutex> lock(typesMutex_);
                        notificationType_ = type;
                    }
                    const std::u16string action(tag);
                    if (body->GetMethodType() == kConnectNotification) {
                        log.Action(kLevelDebug, (action + u"] [M_CONNECTNTF").c_str(), u"Post");
                        // The whole message, header and body, serves as the subscription text; the
                        // result is whether the client started.
                        result = client_->StartClient(message);
                    } else if (body->GetMethodType() == kDisconnectNotification) {
                        log.Action(kLevelDebug, (action + u"] [M_DISCONNECTNTF").c_str(), u"Post");
                        // A disconnect reports success even when no subscription was running.
                        client_->StopClient();
                        result = true;
                    }
                }
            }
        }
    }
    log.Outcome(result, u"Post", u"Post");
    return result;
}

void StdPipeNotificationClientBehaviorManager::OnProcessingData(QStringList* values) {
    Log().Action(kLevelDebug, u"OnProcessingData", u"OnProcessingData");
    QString serviceType;
    int notificationType = 0;
    {
        // The types are copied under the lock and the signal is emitted after its release. A
        // directly connected slot runs inside the emit, and if it called Post, that would lock the
        // same non-recursive mutex again.
        std::lock_guard<std::mutex> lock(typesMutex_);
        serviceType = serviceType_;
        notificationType = notificationType_;
    }
    emit SignalNotification(serviceType, notificationType, values != nullptr ? *values : QStringList());
}

bool StdPipeNotificationClientBehaviorManager::IsSubscribed() const {
    return client_ != nullptr && client_->IsClientStarted();
}
