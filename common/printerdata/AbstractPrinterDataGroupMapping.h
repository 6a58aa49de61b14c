#pragma once
#include "IPrinterDataGroupMapping.h"

#include <map>

namespace printerdata {

// The key table and the plain-text conversions shared by every group mapping.
class AbstractPrinterDataGroupMapping : public IPrinterDataGroupMapping {
public:
    void AddKey(int id, const char16_t* key) override;
    const char16_t* GetKey(int id) const override;
    const char16_t* ToStoredValue(int id, const char16_t* value) const override;
    bool FromStoredValue(const char16_t* stored, int id, char16_t* destination) const override;

private:
    std::map<int, const char16_t*> keys_;
};

} // namespace printerdata
