/*
 * Finds out which rights the current user has on a printer by trying to open it with different
 * access requests. The constructor takes the printer name from the parameter lists, and Initialize
 * does the probing and keeps the result in rights_. After a successful Initialize, further calls
 * return at once, so the rights are those found at that time.
 */
#include "PrinterUserRightHelperManager.h"

#include "ILogger.h"
#include "LogLevel.h"
#include "platform/PrinterApi.h"

#include <new>

using quillonUI1::kLevelError;
using quillonUI1::kLevelInfo;

namespace {

// True when the printer opens with the access asked for (the handle is closed at once).
bool OpensWith(const std::u16string& printer, uint32_t access) {
    // The spooler refuses to open a printer when the requested access is not granted, so a
    // successful open is itself the answer.
    platform::PRINTER_DEFAULTSW defaults{u"RAW", nullptr, access};
    platform::PrinterHandle handle = nullptr;
    if (!platform::OpenPrinterW(printer.c_str(), &handle, &defaults)) {
        return false;
    }
    platform::ClosePrinter(handle);
    return true;
}

} // namespace

std::unique_ptr<IPrinterUserRightHelperManager> FactoryPrinterUserRightHelperManager::Build(quillonUI1::ILogger* logger,
                                                                                            const QStringList& names,
                                                                                            const QStringList& values) {
    return std::unique_ptr<IPrinterUserRightHelperManager>(new (std::nothrow)
                                                               PrinterUserRightHelperManager(logger, names, values));
}

PrinterUserRightHelperManager::PrinterUserRightHelperManager(quillonUI1::ILogger* logger, const QStringList& names,
                                                             const QStringList& values)
    : logger_(logger) {
    // names and values are parallel lists. If the name is absent, or values is too short to reach
    // its index, printerName_ stays empty and Initialize fails.
    const int index = names.indexOf(QStringLiteral("printerName"));
    if (index >= 0 && index < values.size()) {
        printerName_ = values.at(index);
    }
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [PrinterUserRightHelperManager] [Creating] {%s}", kLevelInfo,
                     u"PrinterUserRightHelperManager::PrinterUserRightHelperManager");
    }
}

PrinterUserRightHelperManager::~PrinterUserRightHelperManager() {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [PrinterUserRightHelperManager] [Destructing] {%s}", kLevelInfo,
                     u"PrinterUserRightHelperManager::~PrinterUserRightHelperManager");
    }
}

bool PrinterUserRightHelperManager::Initialize() {
    const char16_t* method = u"PrinterUserRightHelperManager::Initialize";
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [PrinterUserRightHelperManager] [Initialize] {%s}", kLevelInfo, method);
    }
    if (state_ == 1) {
        return true;
    }
    if (printerName_.isEmpty()) {
        if (logger_ != nullptr) {
            logger_->Log(u"[%s] [PrinterUserRightHelperManager] [Initialize] [fail] {%s}", kLevelError, method);
        }
        return false;
    }
    const std::u16string printer = printerName_.toStdU16String();
    rights_ = 0;
    // Full access includes both rights probed below, so success here makes the other attempts
    // unnecessary. Otherwise each is tried on its own: a user who may print but not administer
    // ends with PRINTER_ACCESS_USE alone.
    if (OpensWith(printer, platform::PRINTER_ALL_ACCESS)) {
        rights_ = platform::PRINTER_ALL_ACCESS;
    } else {
        if (OpensWith(printer, platform::PRINTER_ACCESS_ADMINISTER)) {
            rights_ |= platform::PRINTER_ACCESS_ADMINISTER;
        }
        if (OpensWith(printer, platform::PRINTER_ACCESS_USE)) {
            rights_ |= platform::PRINTER_ACCESS_USE;
        }
    }
    // Reached even when every attempt failed. True therefore means that the probing was done, not
    // that a right was found; rights_ is 0 in that case.
    state_ = 1;
    return true;
}
