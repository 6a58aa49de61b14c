#pragma once
// Translates setting keys and values between the library's own texts and a source's (the driver settings
// buffer, printer commands and answers, binary printer-data value names).
#include <string>

namespace KyvSettingInternal {

class IValueFormattor {
public:
    virtual ~IValueFormattor() = default;

    // The translation of value (null: the empty text) for the setting key (may be empty). A new text; never
    // fails visibly (problems are logged and give the empty text). Read-only: safe from several threads.
    virtual std::string Format(std::string key, const std::string* value) const = 0;
};

} // namespace KyvSettingInternal
