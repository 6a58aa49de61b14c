#pragma once
// Reads and writes the items of one group through the group's spooler value: Open loads the whole value,
// Read and Write move single items between it and the buffer, Close stores it (write modes) and forgets it.
// Not thread-safe; blocks on spooler calls. Owned by its group manager.
#include <cstdint>

namespace printerdata {

class IPrinterDataManager;

class IPrinterDataGroupStream {
public:
    virtual ~IPrinterDataGroupStream() = default;

    // Opens the printer for use and loads the group's value (mode 0 read, 1 write, 2 both). An absent value,
    // or in read mode an unreadable one, is an empty list. False for mode 3, when the printer cannot be
    // opened, and in a write mode when the value exists but cannot be loaded (so that a save never replaces
    // a value it could not read).
    virtual bool Open(uint8_t mode) = 0;
    // Puts a changed, enabled item of the group into the buffer (mode 1 or 2). True without writing for a
    // disabled item or an item of no group; false for a null item, another mode, an unchanged item, or a
    // pair that does not fit in the value.
    virtual bool Write(IPrinterDataManager* item) = 0;
    // Takes the item's stored text from the buffer (mode 0 or 2); true, the item unchanged, when its key is
    // absent. False for a null item, an item of no group, or another mode.
    virtual bool Read(IPrinterDataManager* item) = 0;
    // In mode 1 or 2 reopens the printer with full access and stores the buffer; then empties the buffer and
    // closes the printer. False only when a store was due and failed.
    virtual bool Close() = 0;
};

} // namespace printerdata
