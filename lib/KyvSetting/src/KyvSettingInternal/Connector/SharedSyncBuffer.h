#pragma once
// A connector's hold on a settings sync buffer shared by the connectors of one handle: takes a reference when
// made and, when it goes, deletes the buffer if it held the last reference, else gives its reference back.
#include "intersettings/IPrinterSettingsSync.h"

namespace KyvSettingInternal {

class SharedSyncBuffer {
public:
    // buffer may be null (the connector then fails its requests).
    explicit SharedSyncBuffer(intersettings::IPrinterSettingsSync* buffer);
    ~SharedSyncBuffer();
    SharedSyncBuffer(const SharedSyncBuffer&) = delete;
    SharedSyncBuffer& operator=(const SharedSyncBuffer&) = delete;

    intersettings::IPrinterSettingsSync* Get() const { return buffer_; }

private:
    intersettings::IPrinterSettingsSync* buffer_;
};

} // namespace KyvSettingInternal
