#pragma once
// From what a caller opens to a transport: a spooler printer name (its port's monitor and address) or an
// address given directly.
#include "ITransport.h"
#include "PortAddress.h"

#include <memory>
#include <string>

namespace portmem {

// The spooler printer's port as an address: a TCP port's "host[:port]", a USB port's device node path or
// device instance (its node from the device table). Errors: 1801 no printer of that name, 1796 its port is not
// in the ports table or belongs to a monitor that is no printer link, 87 the port's address names nothing,
// 1167 the USB port's device is not in the device table, not plugged in or has no node. The name
// may be UTF-8 or Windows-1252 text (what the C callers convert wide names to).
bool LookUpSpoolerPrinter(const std::string& name, PortAddress* address, std::string* reason, uint32_t* error);

// An address given to OpenTombleEx1: a device node path; a numeric address ("10.0.0.5", "10.0.0.5:6101",
// "[::1]:9100") as it stands; else a spooler printer of that name; else a device instance of the device table
// (text with a backslash, as a USB port holds it); else "host[:port]". Errors as above, 87 for text that is
// none of these.
bool ResolveOpenAddress(const std::string& text, PortAddress* address, std::string* reason, uint32_t* error);

// The transport for an address.
std::unique_ptr<ITransport> MakeTransport(const PortAddress& address);

} // namespace portmem
