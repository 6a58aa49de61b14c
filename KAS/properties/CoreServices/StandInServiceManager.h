#pragma once
// The service managers of the plug-in's six names until their own services are built: a request (message
// type 1) is answered with message type 2 and the same method; a subscription ("NotificationType" 1) is
// accepted with one empty parameter; a set value (method 3) of a "SettingKey" header is followed by the
// notification (service type, 1, [key]). Everything else fails with message type 3.
#include "IServiceManager.h"
#include "ServiceLog.h"

class BehaviorBodyMsg;
class ITransversalServicesProvider;

namespace coreservices {

class StandInServiceManager : public IServiceManager {
    Q_OBJECT

public:
    // serviceType: the host's routing key of the service the name stands for ("SingleSetting", "Info01", ...).
    StandInServiceManager(ITransversalServicesProvider* provider, const QString& serviceType,
                          const QStringList& paramNames, const QStringList& paramValues);
    ~StandInServiceManager() override;

    bool Initialize() override;
    bool ExecuteRequest(const QString& bodyText, const QStringList& headerKeys, const QStringList& headerValues,
                        QString& answerText) override;

    bool IsSupervised() const { return supervised_; }
    const QString& GetServiceType() const { return serviceType_; }

public slots:
    void OnNotification(QString serviceType, int notificationType, QStringList valuesList) override;

private:
    // The host's logger is asked for before every line.
    ComponentLog Log() const;
    bool Serve(BehaviorBodyMsg& body, const QStringList& headerKeys, const QStringList& headerValues,
               QString* settingKey);

    ITransversalServicesProvider* provider_;
    QString serviceType_;
    bool supervised_;
    bool initialized_ = false;
};

} // namespace coreservices
