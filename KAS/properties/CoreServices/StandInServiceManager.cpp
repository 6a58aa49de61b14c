/*
 * Answers behaviour requests for service names with plain acknowledgements and no device or
 * settings access. ExecuteRequest parses the body text, lets Serve judge the request and edit its
 * parameters in place, then writes the same body back as the answer. The object must be
 * initialized first, because until then requests fail before parsing. A served set value that
 * names a setting key also raises SignalNotification, the same signal through which OnNotification
 * passes on what it receives.
 */
#include "StandInServiceManager.h"

#include "ITransversalServicesProvider.h"
#include "ServiceLog.h"
#include "ServiceParameters.h"

#include "serialization/BehaviorMessageText.h"

namespace coreservices {

namespace {

constexpr int kSetValue = 3;
constexpr int kConnectNotification = 16;
constexpr int kNotificationCode = 1;

} // namespace

ComponentLog StandInServiceManager::Log() const {
    return ComponentLog(provider_ != nullptr ? provider_->GetLogger() : nullptr, u"StandInServiceManager");
}

StandInServiceManager::StandInServiceManager(ITransversalServicesProvider* provider, const QString& serviceType,
                                             const QStringList& paramNames, const QStringList& paramValues)
    : provider_(provider), serviceType_(serviceType),
      supervised_(ParameterFlag(paramNames, paramValues, QStringLiteral("isInSupervisedMode"))) {
    Log().Creating();
}

StandInServiceManager::~StandInServiceManager() { Log().Destructing(); }

bool StandInServiceManager::Initialize() {
    Log().Step(kLevelInfo, u"Initialize");
    initialized_ = true;
    Log().Step(kLevelInfo, u"Initialize", kPass);
    return true;
}
// Returns whether the request is accepted. Parameters it does not touch go back to the caller as
// they came, so a request that is neither a subscription nor a set value is answered with its own
// parameters.
bool StandInServiceManager::Serve(BehaviorBodyMsg& body, const QStringList& headerKeys,
                                  const QStringList& headerValues, QString* settingKey) {
    if (body.GetMsgType() != BehaviorBodyMsg::kRequest) {
        return false;
    }
    int subscription = headerKeys.indexOf(QString::fromLatin1(BehaviorHeaderMsg::kNotificationType));
    if (subscription >= 0) {
        bool number = false;
        // QStringList::value gives an empty string when the values list is shorter than the keys
        // list. The conversion then fails and the subscription is refused instead of reading out
        // of range.
        int code = headerValues.value(subscription).toInt(&number, 10);
        if (body.GetMethodType() != kConnectNotification || !number || code != kNotificationCode) {
            return false;
        }
        body.GetParametersList()->clear();
        body.AddParameter(QString());
        return true;
    }
    if (body.GetMethodType() == kSetValue) {
        int key = headerKeys.indexOf(QString::fromLatin1(BehaviorHeaderMsg::kSettingKey));
        // Without the header the set value still succeeds, but the key stays empty and
        // ExecuteRequest sends no notification.
        if (key >= 0) {
            *settingKey = headerValues.value(key);
        }
        body.GetParametersList()->clear();
    }
    return true;
}

bool StandInServiceManager::ExecuteRequest(const QString& bodyText, const QStringList& headerKeys,
                                           const QStringList& headerValues, QString& answerText) {
    Log().Step(kLevelDebug, u"ExecuteRequest");
    // A missing Initialize and an unreadable body take the same exit, which leaves answerText
    // unchanged.
    std::unique_ptr<BehaviorBodyMsg> body = initialized_ ? serialization::ReadBody(bodyText) : nullptr;
    if (body == nullptr) {
        Log().Step(kLevelError, u"ExecuteRequest", kFail);
        return false;
    }
    QString settingKey;
    bool served = Serve(*body, headerKeys, headerValues, &settingKey);
    if (!served) {
        body->GetParametersList()->clear();
        body->AddParameter(QString());
    }
    body->SetMsgType(served ? BehaviorBodyMsg::kAnswerSucceeded : BehaviorBodyMsg::kAnswerFailed);
    answerText = serialization::WriteBodyText(*body).trimmed();
    Log().Step(served ? kLevelDebug : kLevelError, u"ExecuteRequest", ComponentLog::Outcome(served));
    // The notification follows the finished answer text, since directly connected slots run inside
    // this emit, before the method returns.
    if (served && !settingKey.isEmpty()) {
        emit SignalNotification(serviceType_, kNotificationCode, QStringList{settingKey});
    }
    return served;
}

void StandInServiceManager::OnNotification(QString serviceType, int notificationType, QStringList valuesList) {
    Log().Step(kLevelDebug, u"OnNotification");
    emit SignalNotification(serviceType, notificationType, valuesList);
}

} // namespace coreservices
