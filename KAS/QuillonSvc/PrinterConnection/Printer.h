#pragma once
// A supervised printer: its ID, its instance record and its supervisor.
#include "AppParam/IAppParamManager.h"
#include "Logger/ILogger.h"
#include "PrinterConnection/IPrinter.h"
#include "Printer/PrinterInstance.h"
#include "PrinterSupervisor/IPrinterSupervisor.h"

#include <atomic>
#include <functional>
#include <memory>

namespace quillon {

// What a Printer builds its parts with. Default() gives the service's own; tests put fakes in their place.
struct PrinterServices {
    std::function<std::unique_ptr<IPrinterSupervisor>(ILogger*, IAppParamManager*)> buildSupervisor;
    RibbonListBuilder buildRibbonList;
    ISettingLibrary* settingLibrary = nullptr; // not owned, outlives the printer
    std::function<int64_t()> currentTime;      // seconds since 1970, for a new printer ID

    static PrinterServices Default();
};

class Printer : public IPrinter {
public:
    // logger may be null; params is not owned and outlives the printer.
    Printer(ILogger* logger, IAppParamManager* params, PrinterServices services = PrinterServices::Default());
    ~Printer() override;
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;

    bool Initialize(const std::u16string& printerName, const PrinterInfo& info) override;
    int32_t GetPrinterType() const override { return info_.driverType; }
    const std::u16string& GetPortName() const override { return info_.portName; }
    int32_t GetPortType() const override { return info_.portType; }
    uint32_t IsSupervisionEnabled() const override { return supervisionFlag_.load(); }
    void SetSupervisionEnabled(uint32_t flag) override;

    // The instance, or null before a successful Initialize.
    PrinterInstance* GetPrinterInstance() const { return instance_.get(); }

private:
    bool PublishPrinterData(const std::u16string& printerName, const PrinterInfo& info);

    int32_t initialized_ = 0;
    ILogger* logger_;
    IAppParamManager* params_;
    PrinterServices services_;
    PrinterInfo info_;
    std::atomic<uint32_t> supervisionFlag_{0};
    std::unique_ptr<PrinterInstance> instance_;
    std::unique_ptr<IPrinterSupervisor> supervisor_;
};

} // namespace quillon
