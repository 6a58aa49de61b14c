/*
 * Builds printer items: the constructor copies the seven texts into the members, and the build
 * function hands the new item over behind its interface.
 */
#include "PrinterItemManager.h"

#include <new>

// All seven parameters are QString, so the compiler does not notice two swapped arguments; keep
// the order the same here, in the build function and at its callers.
PrinterItemManager::PrinterItemManager(const QString& printerName, const QString& modelPath,
                                       const QString& modelFileName, const QString& settingsFileName,
                                       const QString& ribbonFileName, const QString& fullModelPath,
                                       const QString& driverTypeId)
    : printerName_(printerName), modelPath_(modelPath), modelFileName_(modelFileName),
      settingsFileName_(settingsFileName), ribbonFileName_(ribbonFileName), fullModelPath_(fullModelPath),
      driverTypeId_(driverTypeId) {}

std::unique_ptr<IPrinterItemManager>
BuildPrinterItemManager(const QString& printerName, const QString& modelPath, const QString& modelFileName,
                        const QString& settingsFileName, const QString& ribbonFileName, const QString& fullModelPath,
                        const QString& driverTypeId) {
    // With nothrow, a failed allocation of the item gives a null pointer instead of an exception,
    // so the result can be null.
    return std::unique_ptr<IPrinterItemManager>(new (std::nothrow) PrinterItemManager(
        printerName, modelPath, modelFileName, settingsFileName, ribbonFileName, fullModelPath, driverTypeId));
}
