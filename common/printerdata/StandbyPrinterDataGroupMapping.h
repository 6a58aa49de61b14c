#pragma once
#include "AbstractPrinterDataGroupMapping.h"

namespace printerdata {

// The keys of the standby group.
class StandbyPrinterDataGroupMapping final : public AbstractPrinterDataGroupMapping {
public:
    void Initialize() override;
};

} // namespace printerdata
