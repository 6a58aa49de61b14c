#pragma once
// One printer-data group of one printer: its items (ids 1..n) and the spooler value they are published in.
// Writers: Build, Load, GetItem(id)->SetValue for each item, Save, delete. Readers: Build, Load,
// GetItem(id)->GetValue, delete. Short-lived and not thread-safe: each caller builds its own on its thread.
// Load and Save block on spooler calls.

namespace printerdata {

class IPrinterDataManager;

class IPrinterDataGroupManager {
public:
    virtual ~IPrinterDataGroupManager() = default;

    // Reads every item from the stored value (items whose key is not stored keep their value) and marks
    // every item changed, so that the next save writes the whole group. False when the printer cannot be
    // opened or an item could not be read.
    virtual bool Load() = 0;
    // Writes every changed item into the stored value, keeping the value's other keys in front in their
    // order, and stores it. A written item is marked unchanged. False, with the items still changed, when
    // the printer or the value cannot be written, or an item could not be written (a pair that would bring
    // the value to 8192 bytes or more).
    virtual bool Save() = 0;
    // Every item back to its default; nothing is stored. False when an id has no item.
    virtual bool Reset() = 0;
    // The item of id, owned by the manager; null for an unknown id.
    virtual IPrinterDataManager* GetItem(int id) = 0;
};

} // namespace printerdata
