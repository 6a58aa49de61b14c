#pragma once
// The device scheme of the printer application: "kyvern://<spooler printer name>/", the name percent-encoded
// by CUPS (httpAssembleURI; a name with "/", ":", "@", "[" or "%" is encoded too) and read back with
// httpSeparateURI; the form without the final "/" (the program's earlier one) is read as well.
#include <string>

namespace kyvipp {

constexpr const char* kDeviceScheme = "kyvern";

std::string DeviceUriOf(const std::string& printer);
// The spooler printer a device URI names; false for another scheme, an empty name or a bad escape.
bool PrinterOfDeviceUri(const std::string& uri, std::string* printer);

} // namespace kyvipp
