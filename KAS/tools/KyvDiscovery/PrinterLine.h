#pragma once
// The line KyvDiscovery prints for an accepted printer description.
#include "EthernetPrinterDescriptor.h"

#include <string>

namespace kyvdiscovery {

// "###> VERSION:2|PID:7|PN:ABC|SN:12|HN:hn|IP:192.168.1.10|DHCP:1|OEM:5" (no OEM field for version 1), without
// the line end. The texts come from the network: a control byte among them is written as \xNN, so that no
// name can end the line early or forge a second printer line.
std::string PrinterLine(const EthernetPrinterDescriptor& descriptor);

// The explorer's reply handler: prints the printer line of a version 1 or 2 description on standard output
// under the process's output lock (so lines from several connections never mix), flushes, and deletes the
// descriptor. Safe from any thread.
void printDescriptor(EthernetPrinterDescriptor* descriptor);

} // namespace kyvdiscovery
