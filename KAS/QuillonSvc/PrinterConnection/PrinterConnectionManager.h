#pragma once
#include "AppParam/IAppParamManager.h"
#include "Logger/ILogger.h"
#include "PrinterConnection/IPrinter.h"
#include "PrinterConnection/IPrinterConnectionManager.h"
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
    int initialized_ = 0;
    uint32_t passIntervalMs_;
    IAppParamManager* params_;
    PrinterBuilder builder_;
    std::map<std::u16string, std::unique_ptr<IPrinter>> printers_;
    std::mutex lock_;
};

} // namespace quillon
