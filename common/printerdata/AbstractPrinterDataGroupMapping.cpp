/*
 * Keeps a table from item id to key text and treats values as plain text: storing passes the same
 * pointer through, loading copies into the caller's buffer.
 */
#include "AbstractPrinterDataGroupMapping.h"

#include "PrinterDataConstants.h"

namespace printerdata {

void AbstractPrinterDataGroupMapping::AddKey(int id, const char16_t* key) {
    keys_[id] = key;
}

const char16_t* AbstractPrinterDataGroupMapping::GetKey(int id) const {
    auto found = keys_.find(id);
    return found == keys_.end() || found->second == nullptr ? u"" : found->second;
}

const char16_t* AbstractPrinterDataGroupMapping::ToStoredValue(int /*id*/, const char16_t* value) const {
    return value;
}

bool AbstractPrinterDataGroupMapping::FromStoredValue(const char16_t* stored, int /*id*/, char16_t* destination) const {
    if (stored == nullptr || destination == nullptr) {
        return false;
    }
    int length = 0;
    // Stopping at 4095 units leaves room for the terminator: a stored text of 5000 units keeps its
    // first 4095.
    while (length < kItemTextUnits - 1 && stored[length] != 0) {
        destination[length] = stored[length];
        ++length;
    }
    destination[length] = 0;
    return true;
}

} // namespace printerdata
