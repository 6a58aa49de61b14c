/*
 * Turns a service name into a newly made manager, passing on the provider and the two parameter
 * lists unchanged. Five of the names give a manager that stands alone; the rules name gives one
 * placed in front of a second manager, to which it forwards. The managers are made with the
 * non-throwing new, so a null result means either an unknown name or memory that ran out, and a
 * caller cannot tell the two apart.
 */
#include "CoreServicesManagerFactory.h"

#include "DeviceCom01ServiceManager.h"
#include "Info01ServiceManager.h"
#include "Lamination01ServiceManager.h"
#include "SingleSettingRules01ServiceManager.h"
#include "SingleSettingServiceManager.h"
#include "Standby01ServiceManager.h"

#include <new>

IServiceManager* CoreServicesManagerFactory::create(ITransversalServicesProvider* provider, const QString&,
                                                    const QString& serviceName, const QStringList& paramNames,
                                                    const QStringList& paramValues) {
    if (serviceName == QLatin1String("SvcSingleSetting")) {
        return new (std::nothrow) coreservices::SingleSettingServiceManager(provider, paramNames, paramValues, nullptr);
    }
    if (serviceName == QLatin1String("SvcSingleSettingRules01")) {
        // Without its inner manager the rules manager still answers, failing every request it cannot forward.
        auto* inner =
            new (std::nothrow) coreservices::SingleSettingServiceManager(provider, paramNames, paramValues, nullptr);
        auto* rules = new (std::nothrow)
            coreservices::SingleSettingRules01ServiceManager(provider, paramNames, paramValues, inner);
        // Until the rules manager exists nothing else holds the inner one, so it is freed here
        // when the outer allocation failed. The inner pointer may itself be null, which delete
        // accepts.
        if (rules == nullptr) {
            delete inner;
        }
        return rules;
    }
    if (serviceName == QLatin1String("SvcStandby01")) {
        return new (std::nothrow) coreservices::Standby01ServiceManager(provider, paramNames, paramValues, nullptr);
    }
    if (serviceName == QLatin1String("SvcLamination01")) {
        return new (std::nothrow) coreservices::Lamination01ServiceManager(provider, paramNames, paramValues, nullptr);
    }
    if (serviceName == QLatin1String("SvcDeviceCom01")) {
        return new (std::nothrow) coreservices::DeviceCom01ServiceManager(provider, paramNames, paramValues, nullptr);
    }
    if (serviceName == QLatin1String("SvcInfo01")) {
        return new (std::nothrow) coreservices::Info01ServiceManager(provider, paramNames, paramValues, nullptr);
    }
    return nullptr;
}
