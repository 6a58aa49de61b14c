#pragma once
#include "AppParam/IAppParamManager.h"
#include "Logger/ILogger.h"
#include "PrinterConnection/IPrinter.h"
#include "PrinterConnection/IPrinterConnectionManager.h"
#include "Printer/PrinterInfo.h"
#include "Thread/GenericThreadManager.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace quillon {

// Every 3 s compares the spooler's qualifying printers with the supervised ones: new printers get a Printer,
// gone ones are destroyed, and a changed bidi attribute is passed on as the supervision flag.
class PrinterConnectionManager : public IPrinterConnectionManager, public GenericThreadManager {
public:
    using PrinterBuilder = std::function<std::unique_ptr<IPrinter>(ILogger*, IAppParamManager*)>;
    static constexpr uint32_t kPassIntervalMs = 3000;
    static constexpr int kTerminateTimeoutMs = 15000;

    // builder makes each printer (FactoryPrinter::Build when empty).
    PrinterConnectionManager(ILogger* logger, IAppParamManager* params, PrinterBuilder builder = {});
    ~PrinterConnectionManager() override;

    bool Initialize() override;
    void ThreadProcessing() override;

    // Runs one pass now (the thread does the same every 3 s). Thread-safe.
    void RunPass();
    // Names of the printers supervised now. Thread-safe.
    std::map<std::u16string, uint32_t> SupervisedPrinters();

private:
    // Leaves the spooler's qualifying printers in enumeratedPrinters_: the last enumeration again while the
    // spooler's printer set and the driver map have not changed since, else a new one. False when the printer
    // list cannot be read (enumeratedPrinters_ is then left as it was).
    // Called under lock_.
    bool QualifyingPrinters(const std::map<std::u16string, int32_t>& driverTypes);

    int initialized_ = 0;
    uint32_t passIntervalMs_;
    IAppParamManager* params_;
    PrinterBuilder builder_;
    std::map<std::u16string, std::unique_ptr<IPrinter>> printers_;
    std::mutex lock_;
    // The last enumeration that succeeded; reusable_ while it was made with the spooler's printer-set stamp read
    // just before it (enumeratedStamp_) and with the driver map enumeratedDrivers_: while both stay the same, a
    // pass takes it instead of enumerating again.
    std::map<std::u16string, PrinterInfo> enumeratedPrinters_;
    bool reusable_ = false;
    uint64_t enumeratedStamp_ = 0;
    std::map<std::u16string, int32_t> enumeratedDrivers_;
};

} // namespace quillon
