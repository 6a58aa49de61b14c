#pragma once
#include "IPrinterDataGroupMapping.h"
#include "IPrinterDataGroupStream.h"
#include "uisettings/IQLUISettingsSync.h"
#include "PrinterDataConstants.h"

#include "platform/PrinterApi.h"

#include <memory>

namespace printerdata {

class PrinterDataGroupStream final : public IPrinterDataGroupStream {
public:
    // Initialises the mapping; valueName must outlive the stream. A printer name of
    // more than 220 units is not cut (that could name another printer): every Open then fails.
    PrinterDataGroupStream(const char16_t* printerName, const char16_t* valueName,
                           std::unique_ptr<IPrinterDataGroupMapping> mapping);
    ~PrinterDataGroupStream() override;
    PrinterDataGroupStream(const PrinterDataGroupStream&) = delete;
    PrinterDataGroupStream& operator=(const PrinterDataGroupStream&) = delete;

    bool Open(uint8_t mode) override;
    bool Write(IPrinterDataManager* item) override;
    bool Read(IPrinterDataManager* item) override;
    bool Close() override;

private:
    void ClosePrinterHandle();

    platform::PrinterHandle printer_ = nullptr;
    char16_t printerName_[kPrinterNameUnits];
    bool nameValid_ = false;
    const char16_t* valueName_;
    std::unique_ptr<uisettings::IQLUISettingsSync> buffer_;
    uint8_t mode_ = kModeNone;
    std::unique_ptr<IPrinterDataGroupMapping> mapping_;
};

} // namespace printerdata
