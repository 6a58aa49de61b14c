/*
 * Looks up the user's rights on one printer and keeps them as a bit mask. The constructor only
 * picks the printer name out of the parameter lists; Initialize does the lookup, and HasUserRight
 * then tests against the stored mask without asking the system again. Until Initialize succeeds
 * the mask is 0, so a non-zero request is refused.
 */
#include "PrinterUserRightHelperManager.h"

#include "../Include/ILogger.h"
#include "../Include/LogLevel.h"
#include "qtkit/UserRights.h"

#include <new>

using quillonUI1::kLevelError;
using quillonUI1::kLevelInfo;

std::unique_ptr<IPrinterUserRightHelperManager> FactoryPrinterUserRightHelperManager::Build(quillonUI1::ILogger* logger,
                                                                                            const QStringList& names,
                                                                                            const QStringList& values) {
    return std::unique_ptr<IPrinterUserRightHelperManager>(new (std::nothrow)
                                                               PrinterUserRightHelperManager(logger, names, values));
}

PrinterUserRightHelperManager::PrinterUserRightHelperManager(quillonUI1::ILogger* logger, const QStringList& names,
                                                             const QStringList& values)
    : logger_(logger) {
    // The lists are matched by index, so a names list longer than the values list must not be read
    // past its end; the name then stays empty and Initialize fails.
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
    // A finished lookup is not repeated, so rights changed later are seen only by a new helper.
    if (state_ == 1) {
        return true;
    }
    if (printerName_.isEmpty()) {
        if (logger_ != nullptr) {
            logger_->Log(u"[%s] [PrinterUserRightHelperManager] [Initialize] [fail] {%s}", kLevelError, method);
        }
        return false;
    }
    // True from here means the lookup was made, not that rights were granted. With a mask of 0xC,
    // HasUserRight accepts 0x4 but refuses 0x5, since every requested bit must be present.
    rights_ = qtkit::PrinterAccessRights(printerName_.toStdU16String());
    state_ = 1;
    return true;
}
