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

StandInServiceManager::StandInServiceManager(ITransversalServicesProvider* provider, const QString& serviceType,
                                             const QStringList& paramNames, const QStringList& paramValues)
    : provider_(provider), serviceType_(serviceType),
      supervised_(ParameterFlag(paramNames, paramValues, QStringLiteral("isInSupervisedMode"))) {
    LogLine(provider_ ? provider_->GetLogger() : nullptr, u"[%s] [StandInServiceManager] [Creating] {%s}", kLevelInfo,
            u"StandInServiceManager::StandInServiceManager");
}

StandInServiceManager::~StandInServiceManager() {
    LogLine(provider_ ? provider_->GetLogger() : nullptr, u"[%s] [StandInServiceManager] [Destructing] {%s}",
            kLevelInfo, u"StandInServiceManager::~StandInServiceManager");
}

bool StandInServiceManager::Initialize() {
    quillonUI1::ILogger* logger = provider_ ? provider_->GetLogger() : nullptr;
    LogLine(logger, u"[%s] [StandInServiceManager] [Initialize] {%s}", kLevelInfo, u"StandInServiceManager::Initialize");
    initialized_ = true;
    LogLine(logger, u"[%s] [StandInServiceManager] [Initialize] [pass] {%s}", kLevelInfo,
            u"StandInServiceManager::Initialize");
    return true;
}

bool StandInServiceManager::Serve(BehaviorBodyMsg& body, const QStringList& headerKeys,
                                  const QStringList& headerValues, QString* settingKey) {
    if (body.GetMsgType() != BehaviorBodyMsg::kRequest) {
        return false;
    }
    int subscription = headerKeys.indexOf(QString::fromLatin1(BehaviorHeaderMsg::kNotificationType));
    if (subscription >= 0) {
        bool number = false;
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
        if (key >= 0) {
            *settingKey = headerValues.value(key);
        }
        body.GetParametersList()->clear();
    }
    return true;
}

bool StandInServiceManager::ExecuteRequest(const QString& bodyText, const QStringList& headerKeys,
                                           const QStringList& headerValues, QString& answerText) {
    quillonUI1::ILogger* logger = provider_ ? provider_->GetLogger() : nullptr;
    LogLine(logger, u"[%s] [StandInServiceManager] [ExecuteRequest] {%s}", kLevelDebug,
            u"StandInServiceManager::ExecuteRequest");
    if (!initialized_) {
        LogLine(logger, u"[%s] [StandInServiceManager] [ExecuteRequest] [fail] {%s}", kLevelError,
                u"StandInServiceManager::ExecuteRequest");
        return false;
    }
    std::unique_ptr<BehaviorBodyMsg> body = serialization::ReadBody(bodyText);
    if (body == nullptr) {
        LogLine(logger, u"[%s] [StandInServiceManager] [ExecuteRequest] [fail] {%s}", kLevelError,
                u"StandInServiceManager::ExecuteRequest");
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
    LogLine(logger,
            served ? u"[%s] [StandInServiceManager] [ExecuteRequest] [pass] {%s}"
                   : u"[%s] [StandInServiceManager] [ExecuteRequest] [fail] {%s}",
            served ? kLevelDebug : kLevelError, u"StandInServiceManager::ExecuteRequest");
    if (served && !settingKey.isEmpty()) {
        emit SignalNotification(serviceType_, kNotificationCode, QStringList{settingKey});
    }
    return served;
}

void StandInServiceManager::OnNotification(QString serviceType, int notificationType, QStringList valuesList) {
    LogLine(provider_ ? provider_->GetLogger() : nullptr, u"[%s] [StandInServiceManager] [OnNotification] {%s}",
            kLevelDebug, u"StandInServiceManager::OnNotification");
    emit SignalNotification(serviceType, notificationType, valuesList);
}

} // namespace coreservices
