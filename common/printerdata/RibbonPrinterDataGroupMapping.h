#pragma once
#include "AbstractPrinterDataGroupMapping.h"

namespace printerdata {

// The keys of the ribbon group.
class RibbonPrinterDataGroupMapping final : public AbstractPrinterDataGroupMapping {
public:
    void Initialize() override;
};

} // namespace printerdata
