#pragma once
// One printer of the host: its spooler name, the files of its driver entry and its device-error flag. The
// printer selector makes and owns the items; the flag is the one field written from another thread (the
// printer-change task, while the GUI thread waits for it).
#include <QString>

class IPrinterItemManager {
public:
    virtual ~IPrinterItemManager() = default;
    virtual QString GetPrinterName() = 0;
    virtual QString GetModelPath() = 0;
    virtual QString GetModelFileName() = 0;
    virtual QString GetSettingsFileName() = 0;
    virtual QString GetRibbonFileName() = 0;
    virtual QString GetFullModelPath() = 0;
    virtual QString GetDriverTypeID() = 0;
    virtual bool HasDeviceError() = 0;
    virtual void SetPrinterName(const QString& value) = 0;
    virtual void SetModelPath(const QString& value) = 0;
    virtual void SetModelFileName(const QString& value) = 0;
    virtual void SetSettingsFileName(const QString& value) = 0;
    virtual void SetFullModelPath(const QString& value) = 0;
    virtual void SetDriverTypeID(const QString& value) = 0;
    virtual void SetDeviceError(bool value) = 0;
};
