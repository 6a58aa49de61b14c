#include "DeviceUri.h"

#include <cups/http.h>

#include <cstring>
#include <vector>

namespace kyvipp {
namespace {

// A spooler printer name holds at most 220 UTF-16 units: at most 880 bytes of UTF-8, three times that encoded.
constexpr size_t kMaxNameBytes = 1024;
constexpr size_t kMaxUriBytes = 4 * kMaxNameBytes;

} // namespace

std::string DeviceUriOf(const std::string& printer) {
    std::vector<char> uri(kMaxUriBytes, '\0');
    if (printer.empty() || printer.size() >= kMaxNameBytes ||
        httpAssembleURI(HTTP_URI_CODING_ALL, uri.data(), static_cast<int>(uri.size()), kDeviceScheme, nullptr,
                        printer.c_str(), 0, "/") < HTTP_URI_STATUS_OK) {
        return std::string(kDeviceScheme) + "://";
    }
    return uri.data();
}

bool PrinterOfDeviceUri(const std::string& uri, std::string* printer) {
    char scheme[32], user[256], resource[256];
    std::vector<char> host(kMaxNameBytes, '\0');
    int port = 0;
    // An unknown scheme is no fault of the URI (CUPS knows only its own).
    const http_uri_status_t status =
        httpSeparateURI(HTTP_URI_CODING_ALL, uri.c_str(), scheme, sizeof(scheme), user, sizeof(user), host.data(),
                        static_cast<int>(host.size()), &port, resource, sizeof(resource));
    if (status < HTTP_URI_STATUS_OK || std::strcmp(scheme, kDeviceScheme) != 0 || user[0] != '\0' ||
        (std::strcmp(resource, "/") != 0 && resource[0] != '\0') || host[0] == '\0' ||
        uri.find("%00") != std::string::npos) { // a zero would end the name early
        return false;
    }
    *printer = host.data();
    return true;
}

} // namespace kyvipp
