#include "CoreServicesManagerFactory.h"

#include "StandInServiceManager.h"

namespace {

// The factory names and the service types (the host's routing keys) of their services.
const struct {
    const char* name;
    const char* serviceType;
} kServices[] = {
    {"SvcSingleSetting", "SingleSetting"}, {"SvcDeviceCom01", "DeviceCom01"},
    {"SvcInfo01", "Info01"},               {"SvcSingleSettingRules01", "SingleSetting"},
    {"SvcStandby01", "Standby01"},         {"SvcLamination01", "Lamination01"},
};

} // namespace

IServiceManager* CoreServicesManagerFactory::create(ITransversalServicesProvider* provider, const QString&,
                                                    const QString& serviceName, const QStringList& paramNames,
                                                    const QStringList& paramValues) {
    for (const auto& service : kServices) {
        if (serviceName == QLatin1String(service.name)) {
            return new coreservices::StandInServiceManager(provider, QString::fromLatin1(service.serviceType),
                                                           paramNames, paramValues);
        }
    }
    return nullptr;
}
