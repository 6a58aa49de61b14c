#pragma once
// The device scheme of the printer application: "kyvern://<spooler printer name>", the name percent-encoded
// (every byte outside A-Z a-z 0-9 - . _ ~).
#include <string>

namespace kyvipp {

constexpr const char* kDeviceScheme = "kyvern";

std::string DeviceUriOf(const std::string& printer);
// The spooler printer a device URI names; false for another scheme, an empty name or a bad escape.
bool PrinterOfDeviceUri(const std::string& uri, std::string* printer);

} // namespace kyvipp
