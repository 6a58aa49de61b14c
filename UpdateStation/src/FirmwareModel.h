#pragma once
// What a printer's firmware check finds: its state against the targets and the four texts it read.
#include <QString>

namespace updatestation {

struct FirmwareModel {
    enum Status { UpToDate = 0, Offline = 1, FirmwareOutdated = 2, LcdOutdated = 3, BothOutdated = 4 };

    int status = Offline;
    QString firmwareVersion;
    QString firmwareChecksum;
    QString lcdVersion;
    QString lcdChecksum;
};

} // namespace updatestation
