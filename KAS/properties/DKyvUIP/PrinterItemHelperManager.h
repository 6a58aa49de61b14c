#pragma once
// The helper "PrinterItemHelper": answers for the printer item that the main dialog's current-printer
// pointer holds at the moment of each call (empty texts and a device error while none is selected).
#include "IPrinterItemHelperManager.h"
#include <memory>

namespace quillonUI1 {
class ILogger;
}
class IPrinterItemManager;

class PrinterItemHelperManager : public IPrinterItemHelperManager {
public:
    // currentPrinter is the address of the owner's pointer, read anew at every call; it must outlive the
    // helper.
    PrinterItemHelperManager(quillonUI1::ILogger* logger, IPrinterItemManager** currentPrinter);
    ~PrinterItemHelperManager() override;

    bool Initialize() override;
    QString GetPrinterName() override;
    QString GetModelPath() override;
    QString GetModelFileName() override;
    QString GetSettingsFileName() override;
    QString GetRibbonFileName() override;
    QString GetFullModelPath() override;
    QString GetDriverTypeID() override;
    bool HasDeviceError() override;

private:
    IPrinterItemManager* Current() const { return currentPrinter_ != nullptr ? *currentPrinter_ : nullptr; }

    int state_ = 0;
    quillonUI1::ILogger* logger_;
    IPrinterItemManager** currentPrinter_;
};

class FactoryPrinterItemHelperManager {
public:
    static std::unique_ptr<IPrinterItemHelperManager> Build(quillonUI1::ILogger* logger,
                                                            IPrinterItemManager** currentPrinter);
};
