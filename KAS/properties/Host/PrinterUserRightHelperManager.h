#pragma once
// The helper "PrinterUserRightHelper": the current user's rights on one printer, found once by opening the
// printer with full control, else for administration and for use.
#include "IPrinterUserRightHelperManager.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace quillonUI1 {
class ILogger;
}

class PrinterUserRightHelperManager : public IPrinterUserRightHelperManager {
public:
    // The printer's name is the value of "printerName" in the parameter lists (empty when absent).
    PrinterUserRightHelperManager(quillonUI1::ILogger* logger, const QStringList& names, const QStringList& values);
    ~PrinterUserRightHelperManager() override;

    bool Initialize() override;
    bool HasUserRight(uint32_t mask) override { return (mask & rights_) == mask; }

    uint32_t GetRights() const { return rights_; }

private:
    int state_ = 0;
    quillonUI1::ILogger* logger_;
    uint32_t rights_ = 0;
    QString printerName_;
};

class FactoryPrinterUserRightHelperManager {
public:
    static std::unique_ptr<IPrinterUserRightHelperManager> Build(quillonUI1::ILogger* logger, const QStringList& names,
                                                                 const QStringList& values);
};
