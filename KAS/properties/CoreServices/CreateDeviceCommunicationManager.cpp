#include "DeviceCommunicationKyvSDKManager.h"
#include "DeviceCommunicationQuillonManager.h"

#include <QString>

namespace coreservices {

IDeviceCommunicationManager* CreateDeviceCommunicationManager(quillonUI1::ILogger* logger, const char16_t* key) {
    if (key == nullptr) {
        return nullptr;
    }
    QString lower = QString::fromUtf16(key).toLower();
    if (lower == QLatin1String("kyvsdk")) {
        return new DeviceCommunicationKyvSDKManager(logger);
    }
    if (lower == QLatin1String("quillon")) {
        return new DeviceCommunicationQuillonManager(logger);
    }
    return nullptr;
}

} // namespace coreservices
