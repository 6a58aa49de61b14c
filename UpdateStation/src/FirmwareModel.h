#pragma once
// What a printer's firmware check finds: its state against the targets and the four texts it read.
#include <QString>

namespace updatestation {

struct FirmwareModel {
    // OtherModel: the printer named a model the tool does not update (a queue whose driver names only the
    // brand); it leaves the page.
    enum Status { UpToDate = 0, Offline = 1, FirmwareOutdated = 2, LcdOutdated = 3, BothOutdated = 4, OtherModel = 5 };

    int status = Offline;
    QString firmwareVersion;
    QString firmwareChecksum;
    QString lcdVersion;
    QString lcdChecksum;
};

} // namespace updatestation
