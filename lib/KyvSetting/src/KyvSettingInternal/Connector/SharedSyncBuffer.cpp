/*
 * Pairs the constructor's AddRef with either a Release or the final delete in the destructor; a
 * null buffer takes part in neither.
 */
#include "SharedSyncBuffer.h"

namespace KyvSettingInternal {

SharedSyncBuffer::SharedSyncBuffer(intersettings::IPrinterSettingsSync* buffer) : buffer_(buffer) {
    if (buffer_ != nullptr) {
        buffer_->AddRef();
    }
}

SharedSyncBuffer::~SharedSyncBuffer() {
    if (buffer_ == nullptr) {
        return;
    }
    if (buffer_->GetRefCount() == 1) {
        delete buffer_;
    } else {
        buffer_->Release();
    }
}

} // namespace KyvSettingInternal
