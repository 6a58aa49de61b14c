/*
 * Converts registry values between their stored bytes, UTF-16 with the low byte first and
 * zero-terminated, and the forms callers use. The encoders build stored data and the decoders
 * accept data that lacks its final terminator. StoredToNarrow and NarrowToStored build on both to
 * translate whole values for narrow callers, leaving non-string types as they are. Environment
 * expansion is separate and works on text already decoded.
 */
#include "ValueCodec.h"

#include "platform/Text.h"

#include <cstdlib>
#include <cstring>

extern char** environ;

namespace platform {
namespace registry {

namespace {

// A variable name in an expand-string is taken as at most this many characters, as the designed platform does.
constexpr size_t kMaxVariableName = 32767;

// Tries the exact name first, then scans the environment ignoring case, so "path" finds PATH. When
// several names differ only in case, an exact match wins, otherwise the first in environment
// order.
bool LookupVariable(const std::string& name, std::string* value) {
    const char* exact = std::getenv(name.c_str());
    if (exact != nullptr) {
        *value = exact;
        return true;
    }
    std::string folded = FoldName(name);
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const char* eq = std::strchr(*entry, '=');
        if (eq == nullptr) {
            continue;
        }
        if (FoldName(std::string(*entry, static_cast<size_t>(eq - *entry))) == folded) {
            *value = eq + 1;
            return true;
        }
    }
    return false;
}

void AppendNarrow(std::vector<uint8_t>* out, const std::string& text) {
    out->insert(out->end(), text.begin(), text.end());
    out->push_back(0);
}

// Splits narrow bytes at their zero bytes; the list ends at an empty element or the end of the data.
std::vector<std::string> SplitNarrow(const std::vector<uint8_t>& data, bool multi) {
    std::vector<std::string> out;
    std::string current;
    for (uint8_t b : data) {
        if (b == 0) {
            if (!multi) {
                break;
            }
            if (current.empty()) {
                return out;
            }
            out.push_back(current);
            current.clear();
            continue;
        }
        current.push_back(static_cast<char>(b));
    }
    // Keeps a last piece that had no terminator. In single mode it also makes empty data yield one
    // empty string.
    if (!current.empty() || (!multi && out.empty())) {
        out.push_back(current);
    }
    return out;
}

} // namespace

std::vector<uint8_t> EncodeString(const std::u16string& text) {
    // A zero unit inside the text would end it for every reader: store the part before it.
    size_t end = text.find(u'\0');
    return Utf16ToBytes(end == std::u16string::npos ? text : text.substr(0, end), true);
}

// Writes each value with its terminator, then one more zero unit to end the list; an empty list is
// just those two bytes. On false, data may hold the values encoded so far and must not be used.
bool EncodeMultiString(const std::vector<std::string>& values, std::vector<uint8_t>* data) {
    data->clear();
    for (const std::string& value : values) {
        // An empty value looks like the end of the list to a reader, and an embedded zero would
        // split one value into two.
        if (value.empty() || value.find('\0') != std::string::npos) {
            return false;
        }
        std::vector<uint8_t> bytes = Utf16ToBytes(Utf8ToUtf16(value), true);
        data->insert(data->end(), bytes.begin(), bytes.end());
    }
    data->push_back(0);
    data->push_back(0);
    return true;
}

// Shifting fixes the order as low byte first on any machine: 0x12345678 is stored as 78 56 34 12.
std::vector<uint8_t> EncodeDword(uint32_t value) {
    std::vector<uint8_t> out(4);
    for (int i = 0; i < 4; ++i) {
        out[static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
    }
    return out;
}

std::vector<uint8_t> EncodeQword(uint64_t value) {
    std::vector<uint8_t> out(8);
    for (int i = 0; i < 8; ++i) {
        out[static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
    }
    return out;
}

std::u16string DecodeString(const std::vector<uint8_t>& data) {
    return BytesToUtf16(data.data(), data.size());
}

// Stops at the first empty element, ignoring whatever follows. An odd last byte is dropped, as a
// unit needs two.
std::vector<std::u16string> DecodeMultiString(const std::vector<uint8_t>& data) {
    std::vector<std::u16string> out;
    std::u16string current;
    for (size_t i = 0; i + 1 < data.size(); i += 2) {
        char16_t unit = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (unit == 0) {
            if (current.empty()) {
                return out;
            }
            out.push_back(current);
            current.clear();
            continue;
        }
        current.push_back(unit);
    }
    if (!current.empty()) {
        out.push_back(current); // data without its final terminator
    }
    return out;
}

// Replaces each %NAME% that is set, in one pass; inserted values are not expanded again.
std::u16string ExpandEnvironment(const std::u16string& text) {
    std::u16string out;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != u'%') {
            out.push_back(text[i++]);
            continue;
        }
        size_t close = text.find(u'%', i + 1);
        // With no closing sign, an empty name as in "%%", or a name that is too long, this "%" is
        // plain text. Only one character is consumed, so the next "%" can still open a variable.
        if (close == std::u16string::npos || close == i + 1 || close - i - 1 > kMaxVariableName) {
            out.push_back(text[i++]);
            continue;
        }
        std::string name = Utf16ToUtf8(text.substr(i + 1, close - i - 1));
        std::string value;
        if (!LookupVariable(name, &value)) {
            // Not set: keep "%NAME" and look for a variable from the closing "%" on, as the platform does.
            out.append(text, i, close - i);
            // The closing sign may open the next name: in "%NO%PATH%" with NO unset, "%NO" is kept
            // and "%PATH%" is then expanded.
            i = close;
            continue;
        }
        out += Utf8ToUtf16(value);
        i = close + 1;
    }
    return out;
}

bool IsStringType(ValueType type) {
    return type == ValueType::String || type == ValueType::ExpandString || type == ValueType::MultiString;
}

// The list {"a", "b"} comes out as "a", 0, "b", 0, 0. The length differs from the stored one, so
// sizes given to narrow callers must come from this result.
std::vector<uint8_t> StoredToNarrow(ValueType type, const std::vector<uint8_t>& data) {
    if (!IsStringType(type)) {
        return data;
    }
    std::vector<uint8_t> out;
    if (type == ValueType::MultiString) {
        for (const std::u16string& value : DecodeMultiString(data)) {
            AppendNarrow(&out, Utf16ToUtf8(value));
        }
        out.push_back(0);
    } else {
        AppendNarrow(&out, Utf16ToUtf8(DecodeString(data)));
    }
    return out;
}

// The reverse of StoredToNarrow. Terminators are rebuilt, not copied, so text passed without one
// is still stored complete, and a single string is cut at its first zero byte.
std::vector<uint8_t> NarrowToStored(ValueType type, const std::vector<uint8_t>& data) {
    if (!IsStringType(type)) {
        return data;
    }
    std::vector<uint8_t> out;
    if (type == ValueType::MultiString) {
        for (const std::string& value : SplitNarrow(data, true)) {
            std::vector<uint8_t> bytes = Utf16ToBytes(Utf8ToUtf16(value), true);
            out.insert(out.end(), bytes.begin(), bytes.end());
        }
        out.push_back(0);
        out.push_back(0);
        return out;
    }
    std::vector<std::string> parts = SplitNarrow(data, false);
    return Utf16ToBytes(Utf8ToUtf16(parts.empty() ? std::string() : parts.front()), true);
}

} // namespace registry
} // namespace platform
