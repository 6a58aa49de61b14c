#pragma once
#include "Printer/PrinterInfo.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace utility {

// The monitor name of the standard TCP/IP ports (compared exactly).
constexpr const char* kStandardTcpIpMonitor = "TCPMON.DLL";
// USB printer ports begin with these three characters (compared exactly).
constexpr const char16_t* kUsbPortPrefix = u"USB";

// Fills result with the local printers of the given drivers (exact names) on a standard TCP/IP port (type 2)
// or a port whose name begins with "USB" (type 1), each with its driver type, port and bidi attribute (0x800)
// as supervision flag. 1 on success (an unreadable port list gives an empty result), 0 when the printer list
// cannot be read. Blocks on the spooler tables only.
int EnumerateSupervisablePrinters(const std::map<std::u16string, int32_t>& driverTypes,
                                  std::map<std::u16string, quillon::PrinterInfo>* result);

// Appends the names of the ports whose monitor is exactly "TCPMON.DLL"; 1 on success, 0 when unreadable.
int GetStandardTcpIpPorts(std::vector<std::u16string>* ports);

} // namespace utility
