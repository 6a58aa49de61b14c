#pragma once
// Where the printer-information readers publish what they read: one printer-data group of one printer, loaded,
// given some items and stored again. Items not given keep their stored values.
#include <string>
#include <vector>

namespace utility {

// Group bits of the printer-data groups the readers write.
constexpr int kGroupCleaning = 1;
constexpr int kGroupIdentity = 4;
constexpr int kGroupRibbon = 8;
constexpr int kGroupStandby = 16;

struct PrinterDataItem {
    int id;               // the key's number in its group, from 1
    std::u16string value; // the text to store
};

class IPrinterDataPublisher {
public:
    virtual ~IPrinterDataPublisher() = default;
    // Loads group groupBit of the printer printerName, sets items, stores the group. Failures of the load or the
    // store are the group's own business and are not reported. Called on the reader's thread; an implementation
    // used by several printers' threads at once must be thread-safe. Never throws.
    virtual void Publish(int groupBit, const std::u16string& printerName,
                         const std::vector<PrinterDataItem>& items) = 0;
};

} // namespace utility
