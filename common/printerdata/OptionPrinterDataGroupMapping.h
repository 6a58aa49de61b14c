#pragma once
#include "AbstractPrinterDataGroupMapping.h"

namespace printerdata {

// The keys of the option group.
class OptionPrinterDataGroupMapping final : public AbstractPrinterDataGroupMapping {
public:
    void Initialize() override;
};

} // namespace printerdata
