#include "DeviceUri.h"

namespace kyvipp {
namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

} // namespace

std::string DeviceUriOf(const std::string& printer) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string uri = std::string(kDeviceScheme) + "://";
    for (unsigned char c : printer) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            uri.push_back(static_cast<char>(c));
        } else {
            uri.push_back('%');
            uri.push_back(kHex[c >> 4]);
            uri.push_back(kHex[c & 15]);
        }
    }
    return uri;
}

bool PrinterOfDeviceUri(const std::string& uri, std::string* printer) {
    const std::string prefix = std::string(kDeviceScheme) + "://";
    if (uri.compare(0, prefix.size(), prefix) != 0 || uri.size() == prefix.size()) {
        return false;
    }
    std::string name;
    for (size_t i = prefix.size(); i < uri.size(); ++i) {
        if (uri[i] != '%') {
            name.push_back(uri[i]);
            continue;
        }
        if (i + 2 >= uri.size() || HexValue(uri[i + 1]) < 0 || HexValue(uri[i + 2]) < 0) {
            return false;
        }
        name.push_back(static_cast<char>(HexValue(uri[i + 1]) * 16 + HexValue(uri[i + 2])));
        i += 2;
    }
    if (name.empty() || name.find('\0') != std::string::npos) {
        return false;
    }
    *printer = name;
    return true;
}

} // namespace kyvipp
