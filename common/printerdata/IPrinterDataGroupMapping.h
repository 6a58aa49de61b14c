#pragma once
// How the items of one group are named and stored: item id -> key text, and the conversion between an
// item's value and its stored text. Not thread-safe; owned by its group stream.

namespace printerdata {

class IPrinterDataGroupMapping {
public:
    virtual ~IPrinterDataGroupMapping() = default;

    // Adds the group's keys (ids 1..n). Call once after construction.
    virtual void Initialize() = 0;
    // Inserts or replaces the key of id. key must outlive the mapping (it is not copied).
    virtual void AddKey(int id, const char16_t* key) = 0;
    // The key of id, or the empty text for an unknown id. Never null.
    virtual const char16_t* GetKey(int id) const = 0;
    // The text to store for the item value of id.
    virtual const char16_t* ToStoredValue(int id, const char16_t* value) const = 0;
    // Copies the stored text of id into destination (4096 units, terminator included; cut beyond). False
    // when it cannot be converted.
    virtual bool FromStoredValue(const char16_t* stored, int id, char16_t* destination) const = 0;
};

} // namespace printerdata
