#pragma once
// A key/value buffer kept as one value of a print queue's printer data under "DsUser": type REG_MULTI_SZ, the
// flat form widened to UTF-16 one unit per byte. Not locked: one thread at a time; blocks on the spooler.
#include "KyvernKeyValueBuffer.h"

#include <string>

namespace kyvcore {

class RegKeyValueBuffer : public KyvernKeyValueBuffer {
public:
    // The printer-data key the values live under.
    static const char16_t kPrinterDataKey[];

    RegKeyValueBuffer(const std::u16string& printerName, const std::u16string& valueName)
        : printerName_(printerName), valueName_(valueName) {}

    // Reads the stored value into the entries. True also when the value does not exist (entries kept); false
    // (entries kept) when the queue cannot be opened or the value is empty or of another type.
    bool load();
    // Writes the entries as the stored value; false when the queue cannot be opened with full access or the
    // value cannot be set.
    bool save();

    const std::u16string& printerName() const { return printerName_; }
    const std::u16string& valueName() const { return valueName_; }

private:
    std::u16string printerName_;
    std::u16string valueName_;
};

} // namespace kyvcore
