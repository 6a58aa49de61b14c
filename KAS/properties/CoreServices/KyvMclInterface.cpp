/*
 * Passes the settings library's open, close and send calls to one device communication manager,
 * which the constructor makes from the key and this object owns. When none could be made, the
 * three calls return false.
 */
#include "properties/CoreServices/KyvMclInterface.h"

#include "properties/CoreServices/IDeviceCommunicationManager.h"

namespace coreservices {

KyvMclInterface::KyvMclInterface(quillonUI1::ILogger* logger, const QString& key, const QString& printerName)
    : printerName_(printerName), quillon_(key == QLatin1String("quillon")),
      manager_(CreateDeviceCommunicationManager(logger, reinterpret_cast<const char16_t*>(key.utf16()))) {
    if (manager_ != nullptr) {
        manager_->Initialize();
    }
}

KyvMclInterface::~KyvMclInterface() = default;

bool KyvMclInterface::Open() {
    if (manager_ == nullptr) {
        return false;
    }
    return manager_->Open(reinterpret_cast<const char16_t*>(printerName_.utf16()), nullptr, 1);
}

bool KyvMclInterface::Close() {
    return manager_ != nullptr && manager_->Close();
}

bool KyvMclInterface::SendCommand(const char* command, int commandLength, char* answer, int answerSize,
                                  int* answerLength, int timeoutMs) {
    if (manager_ == nullptr) {
        return false;
    }
    // The time-out belongs to the connection, not to the call, so it is set before the send;
    // otherwise the previous command's value would apply.
    manager_->SetCommandTimeout(timeoutMs);
    return manager_->SendCommand(command, commandLength, answer, answerSize, answerLength);
}

std::unique_ptr<IKyvMclInterface> CreateKyvMclInterface(quillonUI1::ILogger* logger, const QString& key,
                                                        const QString& printerName) {
    // An unknown key is turned away before construction, so the caller gets null rather than an
    // interface that fails on use.
    if (key != QLatin1String("kyvsdk") && key != QLatin1String("quillon")) {
        return nullptr;
    }
    return std::make_unique<KyvMclInterface>(logger, key, printerName);
}

} // namespace coreservices
