#pragma once
// The printers a request may name: the machine's spooler printers. A request that names another printer is
// refused where the name is given ("1100", "(W) Device not found"), with a detail that names it and the
// printers there are, instead of opening a session or a conversation that fails later.
#include <string>

namespace Tarn {

// The result code of the device-not-found refusal.
constexpr const char* kCodeDeviceNotFound = "1100";

// True when the spooler knows the printer (names compared as the spooler compares them, without case), and
// when the spooler cannot be read at all (the request then goes on and fails, or not, where it did). False
// for a printer the spooler does not know, with *detail saying so and listing the machine's printers.
bool DeviceKnown(const std::string& device, std::string* detail);

// `"<name>" is missing`, `"<name>" is "<value>": <why>`: the details of "(E) Invalid params".
std::string MissingParameter(const char* name);
std::string InvalidParameter(const char* name, const std::string& value, const std::string& why);

} // namespace Tarn
