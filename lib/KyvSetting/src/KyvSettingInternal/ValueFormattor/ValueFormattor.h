#pragma once
// A value formatter over three text maps: the first value map translates the incoming text, the format map
// gives a setting key's printf-style format (one "%s" for the translated value), and the second value map
// translates what a format produced. A formatter without maps passes texts through unchanged.
#include "ValueFormattor/IValueFormattor.h"

#include <map>
#include <memory>
#include <string>

namespace KyvSettingInternal {

class ValueFormattor : public IValueFormattor {
public:
    using TextMap = std::map<std::string, std::string>;

    // Configuration key and default of the formatted text's buffer, terminating zero included.
    static constexpr const char* kBufferSizeKey = "max_string_size";
    static constexpr unsigned kDefaultBufferSize = 260;

    // Any map may be null (not applied). The maps are never changed: formatters built from one reading of a
    // file may share them.
    ValueFormattor(std::shared_ptr<const TextMap> firstValues, std::shared_ptr<const TextMap> secondValues,
                   std::shared_ptr<const TextMap> formats);

    // 1. The value, translated by the first value map when it holds it. 2. When the key is not empty and the
    // format map holds it: the format applied to that text in a buffer of "max_string_size" bytes (the text
    // cut to fit), then translated by the second value map when it holds the result. Otherwise the text of
    // step 1. A format that holds anything but at most one "%s" and "%%" is not applied: the result is the
    // empty text (logged, level 3), as when the buffer cannot be allocated.
    std::string Format(std::string key, const std::string* value) const override;

    // True for a format text holding at most one "%s" and no other conversion than "%%".
    static bool IsUsableFormat(const std::string& format);

    // The usable format with "%s" replaced by value and "%%" by "%", cut to bufferSize - 1 bytes (the room of
    // a buffer of bufferSize bytes with its terminating zero).
    static std::string ApplyFormat(const std::string& format, const std::string& value, size_t bufferSize);

private:
    std::shared_ptr<const TextMap> firstValues_;
    std::shared_ptr<const TextMap> secondValues_;
    std::shared_ptr<const TextMap> formats_;
};

} // namespace KyvSettingInternal
