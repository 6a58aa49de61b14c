/*
 * Accepts one printer instance, logs that no managers are built in, and starts nothing.
 */
#include "PrinterSupervisor/IdlePrinterSupervisor.h"

#include "Logger/LogLevel.h"
#include "Printer/PrinterInstance.h"

namespace quillon {

IdlePrinterSupervisor::IdlePrinterSupervisor(ILogger* logger, IAppParamManager* params)
    : logger_(logger), params_(params) {}

IdlePrinterSupervisor::~IdlePrinterSupervisor() = default;

bool IdlePrinterSupervisor::Initialize(PrinterInstance* instance) {
    // The stored instance doubles as the mark of a finished initialisation. A refused null stores
    // nothing, so a later call with a real instance still succeeds.
    if (instance == nullptr || instance_ != nullptr) {
        return false;
    }
    instance_ = instance;
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [IdlePrinterSupervisor] [Initializing] [no printer managers built in] "
                     u"[Printer instance: \"%s\"] {%s}",
                     kLevelInfo, instance->GetName(), u"quillon::IdlePrinterSupervisor::Initialize");
    }
    return true;
}

} // namespace quillon
