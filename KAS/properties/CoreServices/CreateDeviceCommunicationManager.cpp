/*
 * Chooses the kind of printer link by its key and hands the caller sole ownership of it, not yet
 * initialized or opened.
 */
#include "DeviceCommunicationKyvSDKManager.h"
#include "properties/CoreServices/DeviceCommunicationQuillonManager.h"

#include <QString>

namespace coreservices {

std::unique_ptr<IDeviceCommunicationManager> CreateDeviceCommunicationManager(quillonUI1::ILogger* logger,
                                                                              const char16_t* key) {
    if (key == nullptr) {
        return nullptr;
    }
    // The key is compared in lower case, so "KyvSDK" and "kyvsdk" choose the same manager.
    QString lower = QString::fromUtf16(key).toLower();
    if (lower == QLatin1String("kyvsdk")) {
        return std::make_unique<DeviceCommunicationKyvSDKManager>(logger);
    }
    if (lower == QLatin1String("quillon")) {
        return std::make_unique<DeviceCommunicationQuillonManager>(logger);
    }
    return nullptr;
}

} // namespace coreservices
