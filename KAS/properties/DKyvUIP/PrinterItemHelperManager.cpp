/*
 * Answers questions about the current printer by forwarding each one to the item that Current()
 * returns at that moment. Nothing is cached here, so an answer holds only for the time of the
 * call. Without a printer the texts are empty and a device error is reported.
 */
#include "PrinterItemHelperManager.h"

#include "../Include/ILogger.h"
#include "IPrinterItemManager.h"
#include "../Include/LogLevel.h"

#include <new>

using quillonUI1::kLevelInfo;

// Returns an empty pointer when the allocation fails, so test the result before calling
// Initialize.
std::unique_ptr<IPrinterItemHelperManager>
FactoryPrinterItemHelperManager::Build(quillonUI1::ILogger* logger, IPrinterItemManager** currentPrinter) {
    return std::unique_ptr<IPrinterItemHelperManager>(new (std::nothrow)
                                                          PrinterItemHelperManager(logger, currentPrinter));
}

// Stores the address of the caller's printer pointer, not the printer itself, so that variable
// must stay alive while the helper reads through it.
PrinterItemHelperManager::PrinterItemHelperManager(quillonUI1::ILogger* logger, IPrinterItemManager** currentPrinter)
    : logger_(logger), currentPrinter_(currentPrinter) {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [PrinterItemHelperManager] [Creating] {%s}", kLevelInfo,
                     u"PrinterItemHelperManager::PrinterItemHelperManager");
    }
}

PrinterItemHelperManager::~PrinterItemHelperManager() {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [PrinterItemHelperManager] [Destructing] {%s}", kLevelInfo,
                     u"PrinterItemHelperManager::~PrinterItemHelperManager");
    }
}

bool PrinterItemHelperManager::Initialize() {
    const char16_t* method = u"PrinterItemHelperManager::Initialize";
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [PrinterItemHelperManager] [Initialize] {%s}", kLevelInfo, method);
    }
    // Initialising only sets a mark; a repeated call returns true without logging a second pass.
    if (state_ == 1) {
        return true;
    }
    state_ = 1;
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [PrinterItemHelperManager] [Initialize] [pass] {%s}", kLevelInfo, method);
    }
    return true;
}

QString PrinterItemHelperManager::GetPrinterName() {
    // An empty result can also come from a printer whose own name is empty, so it does not prove
    // that none is selected.
    return Current() ? Current()->GetPrinterName() : QString();
}
QString PrinterItemHelperManager::GetModelPath() {
    return Current() ? Current()->GetModelPath() : QString();
}
QString PrinterItemHelperManager::GetModelFileName() {
    return Current() ? Current()->GetModelFileName() : QString();
}
QString PrinterItemHelperManager::GetSettingsFileName() {
    return Current() ? Current()->GetSettingsFileName() : QString();
}
QString PrinterItemHelperManager::GetRibbonFileName() {
    return Current() ? Current()->GetRibbonFileName() : QString();
}
QString PrinterItemHelperManager::GetFullModelPath() {
    return Current() ? Current()->GetFullModelPath() : QString();
}
QString PrinterItemHelperManager::GetDriverTypeID() {
    return Current() ? Current()->GetDriverTypeID() : QString();
}
bool PrinterItemHelperManager::HasDeviceError() {
    // No printer counts as an error, so a caller that tests only this never takes a missing
    // printer for a working one.
    return Current() ? Current()->HasDeviceError() : true;
}
