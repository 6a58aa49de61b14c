#pragma once
// The root object of a service plug-in, reached from the Qt plug-in loader's root object by the interface
// identifier below.
#include <QString>
#include <QStringList>
#include <QtPlugin>

class IServiceManager;
class ITransversalServicesProvider;

class IServiceManagerFactory {
public:
    virtual ~IServiceManagerFactory() = default;

    // A new manager for the service item (owned by the caller), or null for a name the plug-in does not make.
    // The manager is chosen by serviceName; the host context and the parameter lists go to its constructor.
    virtual IServiceManager* create(ITransversalServicesProvider* provider, const QString& serviceType,
                                    const QString& serviceName, const QStringList& paramNames,
                                    const QStringList& paramValues) = 0;
};

#define KYV_SERVICE_MANAGER_FACTORY_IID "Kyvern.ServiceManagerFactory/1.0"
Q_DECLARE_INTERFACE(IServiceManagerFactory, KYV_SERVICE_MANAGER_FACTORY_IID)
