/*
 * Stands in for the connection manager by logging its calls and starting no thread.
 */
#include "PrinterConnection/IdlePrinterConnectionManager.h"

#include "Logger/LogLevel.h"

namespace quillon {

IdlePrinterConnectionManager::IdlePrinterConnectionManager(ILogger* logger, IAppParamManager* params) : logger_(logger), params_(params) {}

IdlePrinterConnectionManager::~IdlePrinterConnectionManager() {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [IdlePrinterConnectionManager] [Destructing] {%s}", kLevelInfo, u"quillon::IdlePrinterConnectionManager::~IdlePrinterConnectionManager");
    }
}

bool IdlePrinterConnectionManager::Initialize() {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [IdlePrinterConnectionManager] [Initializing] [component not built in: nothing runs] {%s}", kLevelInfo,
                     u"quillon::IdlePrinterConnectionManager::Initialize");
    }
    // The parameter manager is only tested for null, never called; without one, Initialize reports
    // failure, which by the interface's contract ends the service's start.
    return params_ != nullptr;
}

} // namespace quillon
