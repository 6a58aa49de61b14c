/*
 * Logs, under the class name given at construction, that the manager is not available and reports
 * success, so a caller that requires initialisation to succeed can go on; a null printer is
 * accepted and logged with an empty name.
 */
#include "PrinterSupervisor/IdlePrinterManager.h"

#include "Logger/LogLevel.h"
#include "Printer/PrinterInstance.h"

namespace quillon {

IdlePrinterManager::IdlePrinterManager(ILogger* logger, const std::u16string& className)
    : logger_(logger), className_(className) {}

IdlePrinterManager::~IdlePrinterManager() = default;

bool IdlePrinterManager::Initialize(PrinterInstance* printer) {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [%s] [Initializing] [not available in this service] [Printer instance: \"%s\"] {%s}",
                     kLevelInfo, className_, printer != nullptr ? printer->GetName() : std::u16string(),
                     u"quillon::IdlePrinterManager::Initialize");
    }
    return true;
}

} // namespace quillon
