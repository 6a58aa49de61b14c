/*
 * Reads the installed version from the registry under the caller's rule. The type is checked
 * first, the bytes become UTF-16, an expandable string may be fetched again expanded, and the size
 * is tested before the text is cut and converted. Each failure gives an empty string, so a caller
 * cannot tell a missing value from one that is too long.
 */
#include "updatecomponents/InstalledVersion.h"

#include "platform/Text.h"
#include "platform/WinError.h"

#include <cstdint>
#include <vector>

namespace updatecomponents {

namespace reg = platform::registry;

namespace {

bool TypeAllowed(reg::ValueType type, InstalledVersionRule::Types types) {
    switch (types) {
    case InstalledVersionRule::Types::kSz:
        return type == reg::ValueType::String;
    case InstalledVersionRule::Types::kStrings:
        return type == reg::ValueType::String || type == reg::ValueType::ExpandString;
    case InstalledVersionRule::Types::kAny:
        return true;
    }
    return false;
}

} // namespace

std::string ReadInstalledVersion(const std::string& keyPath, const InstalledVersionRule& rule, reg::View view) {
    reg::ValueType type = reg::ValueType::None;
    std::vector<uint8_t> data;
    if (reg::GetValue(reg::Root::LocalMachine, keyPath, kDisplayVersionValue, &type, &data, view) !=
            platform::kErrorSuccess ||
        !TypeAllowed(type, rule.types)) {
        return std::string();
    }
    // The whole value with one terminator must fit the reader's buffer.
    std::u16string value;
    for (size_t at = 0; at + 1 < data.size(); at += 2) {
        value.push_back(static_cast<char16_t>(data[at] | data[at + 1] << 8));
    }
    // Drops one terminator only, as the size test adds one back; further zeros still count.
    if (!value.empty() && value.back() == u'\0') {
        value.pop_back();
    }
    // Under kAny such a value keeps its unexpanded text.
    if (type == reg::ValueType::ExpandString && rule.types == InstalledVersionRule::Types::kStrings &&
        reg::GetStringW(reg::Root::LocalMachine, keyPath, kDisplayVersionValue, &value, view) !=
            platform::kErrorSuccess) {
        return std::string(); // a string reader takes the value expanded
    }
    // With 512 bytes of wide room, 255 units fit (256 * 2 = 512) and 256 do not (514).
    const size_t needed = rule.form == InstalledVersionRule::Form::kWide ? (value.size() + 1) * sizeof(char16_t)
                                                                         : platform::Utf16ToUtf8(value).size() + 1;
    if (rule.roomBytes != 0 && needed > rule.roomBytes) {
        return std::string();
    }
    // Cut only after the size test, so text behind an inner zero still counts towards the room.
    const size_t end = value.find(u'\0');
    if (end != std::u16string::npos) {
        value.resize(end);
    }
    return platform::Utf16ToUtf8(value);
}

} // namespace updatecomponents
