/*
 * Holds the state and the command time-out that the printer connections build on, and writes their
 * shared log lines. Derived classes move the state between initialized and open.
 */
#include "DeviceCommunicationManagerBase.h"

namespace coreservices {

DeviceCommunicationManagerBase::DeviceCommunicationManagerBase(quillonUI1::ILogger* logger, const char16_t* className)
    : log_(logger, className) {
    log_.Creating();
}

DeviceCommunicationManagerBase::~DeviceCommunicationManagerBase() {
    log_.Destructing();
}

bool DeviceCommunicationManagerBase::Initialize() {
    log_.Step(kLevelInfo, u"Initialize");
    // Raises the state only from created, so a repeated call during an open session does not knock
    // it back to initialized.
    if (state_ < kStateInitialized) {
        state_ = kStateInitialized;
    }
    log_.Step(kLevelInfo, u"Initialize", kPass);
    return true;
}

void DeviceCommunicationManagerBase::SetCommandTimeout(int timeoutMs) {
    // Stored as given and read again for each request, so a change applies to an open session
    // without reopening it.
    timeoutMs_ = timeoutMs;
    log_.Step(kLevelInfo, u"SetCommandTimeout", nullptr, u"[%d]", timeoutMs);
}

int DeviceCommunicationManagerBase::GetCommandTimeout() {
    log_.Step(kLevelInfo, u"GetCommandTimeout", nullptr, u"[%d]", timeoutMs_);
    return timeoutMs_;
}

void DeviceCommunicationManagerBase::LogOpen(const char16_t* printerName, const char16_t* stopEventName,
                                             const char16_t* mark) const {
    log_.Step(kLevelInfo, u"Open", mark, u"[device: %s] [stopevent: %s]", printerName != nullptr ? printerName : u"",
              stopEventName != nullptr ? stopEventName : u"");
}

} // namespace coreservices
