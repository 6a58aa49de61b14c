#pragma once
#include "AbstractPrinterDataGroupMapping.h"

namespace printerdata {

// The keys of the identity group.
class IdentityPrinterDataGroupMapping final : public AbstractPrinterDataGroupMapping {
public:
    void Initialize() override;
};

} // namespace printerdata
