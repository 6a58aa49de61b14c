#pragma once
// The "REG" writer: a binary setting (Base64 text in the library) as one binary value of the printer's own
// printer data, named by the setting key translated by "RegistryMap" (a key the map lacks is used as it is).
// Set writes at once; Push does nothing.
#include "ValueFormattor/IValueFormattor.h"
#include "Writer/ConcreteSettingWriter.h"

#include <memory>

namespace KyvSettingInternal {

class RegSettingWriter : public ConcreteSettingWriter {
public:
    // The bitmap size the settings of this kind normally carry; other sizes are written too (logged).
    static constexpr unsigned long kExpectedSize = 82944;

    // descriptor: "REG" with the item's qualifier (it only decides which settings are carried).
    RegSettingWriter(std::unique_ptr<IValueFormattor> formattor, const ConnectorDescriptor& descriptor, bool member,
                     const char16_t* printerName);

    // Writes the decoded bytes (none for an unbound setting) as REG_BINARY. Opens the printer with all access;
    // blocks on the spooler. False (logged) when the printer or the value cannot be written.
    bool Set(std::string key, SettingData* data) override;
    bool Push(SettingData*) override { return true; }

private:
    std::unique_ptr<IValueFormattor> formattor_;
    const char16_t* printerName_;
};

} // namespace KyvSettingInternal
