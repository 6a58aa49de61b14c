/*
 * Turns a value into a source's text by up to three steps: a lookup in the first value map, the
 * key's format, and a lookup of the formatted text in the second value map. Format walks through
 * them and checks the format with IsUsableFormat before ApplyFormat expands it by hand, so a text
 * from a map is never used as the format of a printf call.
 */
#include "ValueFormattor.h"

#include "KyvSettingLog.h"

#include <new>

namespace KyvSettingInternal {

ValueFormattor::ValueFormattor(std::shared_ptr<const TextMap> firstValues, std::shared_ptr<const TextMap> secondValues,
                               std::shared_ptr<const TextMap> formats)
    : firstValues_(std::move(firstValues)), secondValues_(std::move(secondValues)), formats_(std::move(formats)) {}

bool ValueFormattor::IsUsableFormat(const std::string& format) {
    int strings = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            continue;
        }
        // Both characters of a pair are consumed, so "%%s" is a literal percent sign and an "s"
        // and does not count as a string conversion. A lone "%" at the end falls through to the
        // refusal.
        if (i + 1 < format.size() && format[i + 1] == '%') {
            ++i;
        } else if (i + 1 < format.size() && format[i + 1] == 's') {
            if (++strings > 1) {
                return false;
            }
            ++i;
        } else {
            return false;
        }
    }
    return true;
}

std::string ValueFormattor::ApplyFormat(const std::string& format, const std::string& value, size_t bufferSize) {
    std::string result;
    if (bufferSize == 0) {
        return result;
    }
    const size_t room = bufferSize - 1;
    // The loop condition keeps result.size() below room, so the subtraction in append cannot wrap.
    // With bufferSize 5, format "<%s>" and value "abcd", room is 4: "<" goes in, three bytes of
    // the value follow, and the loop ends with "<abc".
    for (size_t i = 0; i < format.size() && result.size() < room; ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            ++i;
            if (format[i] == 's') {
                result.append(value, 0, room - result.size());
                continue;
            }
        }
        result.push_back(format[i]);
    }
    return result;
}

std::string ValueFormattor::Format(std::string key, const std::string* value) const {
    std::string text;
    if (value != nullptr) {
        text = *value;
        if (firstValues_ != nullptr) {
            auto translated = firstValues_->find(*value);
            if (translated != firstValues_->end()) {
                text = translated->second;
            }
        }
    }
    // BufferSettingWriter relies on the empty key: it passes a setting key as the value and gets
    // back just its first-map translation.
    if (formats_ == nullptr || key.empty()) {
        return text;
    }
    auto format = formats_->find(key);
    if (format == formats_->end()) {
        return text;
    }

    unsigned long size = KyvBase_GetConfigUInt(kBufferSizeKey, kDefaultBufferSize);
    // The buffer the formatted text is made in: its size bounds the text, and a size that cannot be had is
    // reported instead of used.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[size == 0 ? 1 : size]);
    if (buffer == nullptr) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "ValueFormattor::Format failed : memory allocation failed (size:%lu)",
                       size);
        return std::string();
    }
    if (!IsUsableFormat(format->second)) {
        KYVSETTING_LOG(KYVBASE_LOG_ERROR, this, "ValueFormattor::Format failed : unusable format '%S' for key '%S'",
                       format->second.c_str(), key.c_str());
        return std::string();
    }
    std::string formatted = ApplyFormat(format->second, text, size);
    // Looked up with the whole formatted text, after any cut, and not with the incoming value.
    // Keys without a format have returned before this point.
    if (secondValues_ != nullptr) {
        auto translated = secondValues_->find(formatted);
        if (translated != secondValues_->end()) {
            return translated->second;
        }
    }
    return formatted;
}

} // namespace KyvSettingInternal
