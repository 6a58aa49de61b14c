#pragma once
// Where the information and standby services get fresh printer information: from the printer itself
// ("local") or from what the centre service publishes, after asking it to read the printer ("supervised") or
// without asking ("supervisedwithoutrefresh"). Each refresh fills one of the caller's records.
#include "PrinterInformation.h"

#include <QString>

#include <memory>

namespace quillonUI1 {
class ILogger;
}

namespace coreservices {

class IInfoRefreshManager {
public:
    virtual ~IInfoRefreshManager() = default;
    virtual bool Initialize() = 0;
    virtual bool RefreshRibbonInfo() = 0;
    virtual bool RefreshPrinterOptionInfo() = 0;
    virtual bool RefreshPrinterInfo() = 0;
    virtual bool RefreshPrinterCleaningInfo() = 0;
    virtual bool RefreshPrinterStandbyInfo(bool standbyOnly) = 0;
};

// A new manager for the caller for the key compared in lower case, null for any other key. The records
// stay the caller's and must outlive the manager.
std::unique_ptr<IInfoRefreshManager> CreateInfoRefreshManager(quillonUI1::ILogger* logger, const QString& key,
                                                              const QString& printerName, RibbonInfo* ribbon,
                                                              OptionInfo* option, PrinterInfo* printer,
                                                              CleaningInfo* cleaning, StandbyInfo* standby);

} // namespace coreservices
