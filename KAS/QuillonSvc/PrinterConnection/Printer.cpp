/*
 * Brings one printer under supervision and takes it down again. Initialize obtains the ID, writes
 * the types to the spooler, completes the information from the application parameters, then builds
 * the instance and hands it to the supervisor. The supervisor works on a plain pointer to the
 * instance, so the instance is built first and deleted last. The supervision flag is kept in the
 * atomic, in info_ and in the instance, and SetSupervisionEnabled updates them together.
 */
#include "PrinterConnection/Printer.h"

#include "FactoryRibbonItemListManager.h"
#include "Logger/LogLevel.h"
#include "Printer/PrinterDataNames.h"
#include "Printer/PrinterId.h"
#include "PrinterSupervisor/FactoryPrinterSupervisor.h"
#include "Setting/SettingLibrary.h"
#include "Utility/PrinterHandleGuard.h"
#include "platform/PrinterApi.h"

#include <ctime>

namespace quillon {

namespace {

// A type without an entry gives an empty string, so a driver may lack a ribbon or model path
// without failing Initialize.
std::u16string ValueFor(const std::map<int32_t, std::u16string>& map, int32_t type) {
    auto it = map.find(type);
    return it == map.end() ? std::u16string() : it->second;
}

void SetDword(platform::PrinterHandle printer, const char16_t* name, int32_t value) {
    // Lowest byte first, as REG_DWORD data is stored: 2 becomes 02 00 00 00. The unsigned cast
    // makes a negative value keep its bit pattern, so -1 becomes four FF bytes.
    const uint32_t bits = static_cast<uint32_t>(value);
    const uint8_t data[4] = {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
                             static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 24)};
    platform::SetPrinterDataExW(printer, kPrinterDataKey, name, platform::REG_DWORD, data, sizeof(data));
}

} // namespace

PrinterServices PrinterServices::Default() {
    PrinterServices services;
    services.buildSupervisor = &FactoryPrinterSupervisor::Build;
    services.buildRibbonList = &FactoryRibbonItemListManager::Build;
    services.settingLibrary = &DefaultSettingLibrary();
    services.currentTime = [] { return static_cast<int64_t>(std::time(nullptr)); };
    return services;
}

Printer::Printer(ILogger* logger, IAppParamManager* params, PrinterServices services)
    : logger_(logger), params_(params), services_(std::move(services)) {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [Printer] [Creating] {%s}", kLevelInfo, u"quillon::Printer::Printer");
    }
}

Printer::~Printer() {
    if (logger_ != nullptr) {
        if (instance_) {
            logger_->Log(u"[%s] [Printer] [Destructing] [Printer instance: \"%s\"] {%s}", kLevelInfo,
                         instance_->GetName(), u"quillon::Printer::~Printer");
        } else {
            logger_->Log(u"[%s] [Printer] [Destructing] {%s}", kLevelInfo, u"quillon::Printer::~Printer");
        }
    }
    // The supervisor goes first because it was given the raw instance pointer and may use it until
    // it has stopped.
    supervisor_.reset();
    instance_.reset();
}

void Printer::SetSupervisionEnabled(uint32_t flag) {
    // The atomic lets IsSupervisionEnabled read the flag without a lock.
    supervisionFlag_.store(flag);
    info_.supervisionFlag = flag;
    if (instance_) {
        instance_->SetSupervisionEnabled(flag);
    }
}

bool Printer::PublishPrinterData(const std::u16string& printerName, const PrinterInfo& info) {
    utility::PrinterHandleGuard printer;
    if (!printer.Open(printerName, platform::PRINTER_ALL_ACCESS, true)) {
        return false;
    }
    SetDword(printer.Get(), kPrinterTypeValue, info.driverType);
    SetDword(printer.Get(), kPrinterPortTypeValue, info.portType);
    return true;
}

bool Printer::Initialize(const std::u16string& printerName, const PrinterInfo& info) {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [Printer] [Initializing] [Printer instance: \"%s\"] {%s}", kLevelInfo, printerName,
                     u"quillon::Printer::Initialize");
    }
    if (initialized_ != 0) {
        return false;
    }
    const int64_t now = services_.currentTime ? services_.currentTime() : static_cast<int64_t>(std::time(nullptr));
    std::u16string printerId;
    // The ID and the spooler data come before any building, so these two early returns have no
    // instance or supervisor to undo.
    if (!ObtainPrinterId(printerName, now, &printerId)) {
        return false;
    }
    if (!PublishPrinterData(printerName, info)) {
        return false;
    }

    info_.driverType = info.driverType;
    info_.portName =
        info.portName.size() < kPortNameCapacity ? info.portName : info.portName.substr(0, kPortNameCapacity - 1);
    info_.portType = info.portType;
    info_.supervisionFlag = info.supervisionFlag;
    supervisionFlag_.store(info.supervisionFlag);
    // The driver type must already be in info_, as it is the key of the three lookups. With null
    // params the paths and descriptions keep their initial values.
    if (params_ != nullptr) {
        const AppParam param = params_->GetAppParam();
        info_.ribbonFilePath = ValueFor(param.RibbonFilePaths, info_.driverType);
        info_.modelPath = ValueFor(param.ModelPaths, info_.driverType);
        info_.modelName = ValueFor(param.ModelFileNames, info_.driverType);
        info_.connectorsDescription = param.ConnectorsDescription;
        info_.writerDescription = param.SelectWriterDescription;
        info_.readerDescription = param.SelectReaderDescription;
    }

    ISettingLibrary& settings =
        services_.settingLibrary != nullptr ? *services_.settingLibrary : DefaultSettingLibrary();
    try {
        instance_ = std::make_unique<PrinterInstance>(info_, printerName, logger_, printerId, settings,
                                                      services_.buildRibbonList);
    } catch (const std::bad_alloc&) {
        // Running out of memory is not reported here: the null instance makes the combined test
        // below fail and takes the common cleanup.
        instance_.reset();
    }
    if (services_.buildSupervisor) {
        supervisor_ = services_.buildSupervisor(logger_, params_);
    }
    // Evaluated left to right, so the supervisor never receives a null instance.
    if (instance_ && supervisor_ && supervisor_->Initialize(instance_.get())) {
        initialized_ = 1;
        return true;
    }
    // Same order as in the destructor. The type and port getters return to zero and empty, and
    // initialized_ is still 0, so Initialize may be called again.
    supervisor_.reset();
    instance_.reset();
    info_.driverType = 0;
    info_.portName.clear();
    info_.portType = 0;
    return false;
}

} // namespace quillon
