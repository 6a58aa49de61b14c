#pragma once
// The device path of the USB printer on a Windows port ("USB001"), found through the device interfaces of
// interfaceClass: an interface served by "usbprint" whose printer-class child ("USBPRINT\…") carries the
// interface's parent id prefix and the port name, and, unless driverName is empty, whose description is the
// driver name (exactly). Every step is logged at trace level.
#include <string>

namespace kyvio {

bool getUsbPath(const std::string& interfaceClass, const std::string& port, const std::string& driverName,
                std::string* devicePath);

} // namespace kyvio
