#pragma once
// The root object of the service plug-in: makes the service managers by name. Qt keeps the root behind a
// guarded pointer, so a root the host deleted is made anew on the next request for it.
#include "IServiceManagerFactory.h"

#include <QObject>

class CoreServicesManagerFactory : public QObject, public IServiceManagerFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KYV_SERVICE_MANAGER_FACTORY_IID)
    Q_INTERFACES(IServiceManagerFactory)

public:
    CoreServicesManagerFactory() : QObject(nullptr) {}

    // "SvcSingleSetting", "SvcDeviceCom01", "SvcInfo01", "SvcSingleSettingRules01", "SvcStandby01",
    // "SvcLamination01" (compared exactly); null for any other name. serviceType is not used.
    IServiceManager* create(ITransversalServicesProvider* provider, const QString& serviceType,
                            const QString& serviceName, const QStringList& paramNames,
                            const QStringList& paramValues) override;
};
