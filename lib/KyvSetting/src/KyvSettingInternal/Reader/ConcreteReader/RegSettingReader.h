#pragma once
// The "REG" reader: a binary setting from one binary value of the printer's own printer data, named by the
// setting key translated by "RegistryMap", as Base64 text. A value that is missing, empty, larger than
// "max_binary_size" or otherwise unreadable leaves the setting unbound: it reads as "no value". Pull does
// nothing.
#include "Reader/ConcreteSettingReader.h"
#include "ValueFormattor/IValueFormattor.h"

#include <memory>

namespace KyvSettingInternal {

class RegSettingReader : public ConcreteSettingReader {
public:
    // Configuration key and default of the largest value read, in bytes.
    static constexpr const char* kMaxBinarySizeKey = "max_binary_size";
    static constexpr unsigned kDefaultMaxBinarySize = 82944;

    RegSettingReader(std::unique_ptr<IValueFormattor> formattor, const ConnectorDescriptor& descriptor, bool member,
                     const char16_t* printerName);

    // False (logged) only when the printer cannot be opened for use (or without a formatter). Blocks on the
    // spooler.
    bool Get(std::string key, SettingData* data) override;
    bool Pull(SettingData*) override { return true; }

private:
    std::unique_ptr<IValueFormattor> formattor_;
    const char16_t* printerName_;
};

} // namespace KyvSettingInternal
