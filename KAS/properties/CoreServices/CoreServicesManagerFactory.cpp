#include "CoreServicesManagerFactory.h"

#include "DeviceCom01ServiceManager.h"
#include "Info01ServiceManager.h"
#include "SingleSettingRules01ServiceManager.h"
#include "SingleSettingServiceManager.h"
#include "StandInServiceManager.h"

#include <new>

namespace {

// The names the stand-in still answers: the factory names and the service types (the host's routing keys)
// of their services.
const struct {
    const char* name;
    const char* serviceType;
} kServices[] = {
    {"SvcStandby01", "Standby01"},
    {"SvcLamination01", "Lamination01"},
};

} // namespace

IServiceManager* CoreServicesManagerFactory::create(ITransversalServicesProvider* provider, const QString&,
                                                    const QString& serviceName, const QStringList& paramNames,
                                                    const QStringList& paramValues) {
    if (serviceName == QLatin1String("SvcSingleSetting")) {
        return new (std::nothrow) coreservices::SingleSettingServiceManager(provider, paramNames, paramValues, nullptr);
    }
    if (serviceName == QLatin1String("SvcSingleSettingRules01")) {
        auto* inner =
            new (std::nothrow) coreservices::SingleSettingServiceManager(provider, paramNames, paramValues, nullptr);
        if (inner == nullptr) {
            return nullptr;
        }
        auto* rules =
            new (std::nothrow) coreservices::SingleSettingRules01ServiceManager(provider, paramNames, paramValues, inner);
        if (rules == nullptr) {
            delete inner;
        }
        return rules;
    }
    if (serviceName == QLatin1String("SvcDeviceCom01")) {
        return new (std::nothrow) coreservices::DeviceCom01ServiceManager(provider, paramNames, paramValues, nullptr);
    }
    if (serviceName == QLatin1String("SvcInfo01")) {
        return new (std::nothrow) coreservices::Info01ServiceManager(provider, paramNames, paramValues, nullptr);
    }
    for (const auto& service : kServices) {
        if (serviceName == QLatin1String(service.name)) {
            return new coreservices::StandInServiceManager(provider, QString::fromLatin1(service.serviceType),
                                                           paramNames, paramValues);
        }
    }
    return nullptr;
}
