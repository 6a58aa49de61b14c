#pragma once
// The published keys of each group in item-id order (id = index + 1) with their defaults: the names every
// reader of the printer data looks for.

namespace printerdata {

struct PrinterDataKey {
    const char16_t* key;
    const char16_t* defaultValue;
};

// The keys of a group bit, or null (and *count 0) for another bit.
const PrinterDataKey* GroupKeys(int groupBit, int* count);

} // namespace printerdata
