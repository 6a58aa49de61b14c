#pragma once
#include "AbstractPrinterDataGroupMapping.h"

namespace printerdata {

// The keys of the cleaning group.
class CleaningPrinterDataGroupMapping final : public AbstractPrinterDataGroupMapping {
public:
    void Initialize() override;
};

} // namespace printerdata
