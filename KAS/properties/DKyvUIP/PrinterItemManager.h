/*
 * Holds what is known about one printer as plain texts with getters and setters, plus a flag that
 * tells whether the device is in error. The constructor sets the texts; the flag starts out as an
 * error and changes through SetDeviceError alone. The flag is atomic, whereas the texts have no
 * lock, so a text must not be changed while another thread reads it.
 */
#pragma once
// The printer item: the seven texts the printer selector gives it, and the device-error flag, true until
// the printer-change task has opened the printer.
#include "IPrinterItemManager.h"

#include <atomic>
#include <memory>

class PrinterItemManager : public IPrinterItemManager {
public:
    PrinterItemManager(const QString& printerName, const QString& modelPath, const QString& modelFileName,
                       const QString& settingsFileName, const QString& ribbonFileName, const QString& fullModelPath,
                       const QString& driverTypeId);

    QString GetPrinterName() override { return printerName_; }
    QString GetModelPath() override { return modelPath_; }
    QString GetModelFileName() override { return modelFileName_; }
    QString GetSettingsFileName() override { return settingsFileName_; }
    // The ribbon file name has no setter in this class: it keeps the value given to the
    // constructor for the item's whole life.
    QString GetRibbonFileName() override { return ribbonFileName_; }
    // Can be empty: the printer selector passes a full path only when it has found the model file
    // on disk.
    QString GetFullModelPath() override { return fullModelPath_; }
    QString GetDriverTypeID() override { return driverTypeId_; }
    bool HasDeviceError() override { return deviceError_; }
    void SetPrinterName(const QString& value) override { printerName_ = value; }
    void SetModelPath(const QString& value) override { modelPath_ = value; }
    void SetModelFileName(const QString& value) override { modelFileName_ = value; }
    void SetSettingsFileName(const QString& value) override { settingsFileName_ = value; }
    void SetFullModelPath(const QString& value) override { fullModelPath_ = value; }
    void SetDriverTypeID(const QString& value) override { driverTypeId_ = value; }
    void SetDeviceError(bool value) override { deviceError_ = value; }

private:
    QString printerName_;
    QString modelPath_;
    QString modelFileName_;
    QString settingsFileName_;
    QString ribbonFileName_;
    QString fullModelPath_;
    QString driverTypeId_;
    // Atomic so that one thread can set the flag while another reads it without a data race. It
    // protects itself only and gives no consistent view of the flag together with the texts.
    std::atomic<bool> deviceError_{true};
};

// A new item owned by the caller.
std::unique_ptr<IPrinterItemManager> BuildPrinterItemManager(const QString& printerName, const QString& modelPath,
                                                             const QString& modelFileName,
                                                             const QString& settingsFileName,
                                                             const QString& ribbonFileName,
                                                             const QString& fullModelPath, const QString& driverTypeId);
