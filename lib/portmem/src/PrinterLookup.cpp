/*
 * Finds where a printer name or address leads and builds the transport for it. ResolveOpenAddress
 * tries its readings of the text in a fixed order; LookUpSpoolerPrinter is one of those steps and
 * also an entry of its own. The spooler gives a monitor and an address text, and the monitor
 * decides which PortAddress parser reads that text. MakeTransport then picks the class from the
 * address's kind. *reason and *error count only after a false result: after true they may still
 * hold the failure of an earlier step.
 */
#include "PrinterLookup.h"

#include "DeviceNodeTransport.h"
#include "TcpTransport.h"

#include "platform/Devices.h"
#include "platform/Spooler.h"
#include "platform/Text.h"
#include "platform/WinError.h"

#include <arpa/inet.h>
#include <netinet/in.h>

namespace portmem {

namespace {

bool IsValidUtf8(const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        size_t extra = 0;
        if (c >= 0x80) {
            // The top bits of the lead byte give the number of bytes that follow: 0xC3 is
            // 110xxxxx, so one. A continuation byte in lead position matches none of the patterns
            // and fails.
            if ((c & 0xE0) == 0xC0) {
                extra = 1;
            } else if ((c & 0xF0) == 0xE0) {
                extra = 2;
            } else if ((c & 0xF8) == 0xF0) {
                extra = 3;
            } else {
                return false;
            }
        }
        // Keeps text[i + k] below within the text. It also catches a Windows-1252 name such as
        // "Caf" plus 0xE9: that byte looks like the lead of three, and at i = 3 of 4 bytes 3 + 2
        // >= 4.
        if (i + extra >= text.size() && extra > 0) {
            return false;
        }
        for (size_t k = 1; k <= extra; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                return false;
            }
        }
        i += extra + 1;
    }
    return true;
}

bool IsNumericHost(const std::string& host) {
    // The 16 bytes of an in6_addr hold either family's result; only the return value matters.
    in6_addr scratch{};
    return inet_pton(AF_INET, host.c_str(), &scratch) == 1 || inet_pton(AF_INET6, host.c_str(), &scratch) == 1;
}

} // namespace

bool LookUpSpoolerPrinter(const std::string& name, PortAddress* address, std::string* reason, uint32_t* error) {
    std::string monitor;
    std::string portAddress;
    uint32_t result = platform::spooler::ResolvePrinterPort(name, &monitor, &portAddress);
    // A name that is valid UTF-8 is not tried again, since converting it as Windows-1252 would
    // garble its non-ASCII letters.
    if (result == platform::kErrorInvalidPrinterName && !IsValidUtf8(name)) {
        // Not UTF-8: the caller converted a wide name to Windows-1252.
        result = platform::spooler::ResolvePrinterPort(platform::AnsiToUtf8(name), &monitor, &portAddress);
    }
    if (result == platform::kErrorInvalidPrinterName) {
        *reason = "no printer of that name";
        *error = result;
        return false;
    }
    // The code changes here because ResolveOpenAddress reads kErrorUnknownPort as "the printer
    // exists, its port does not".
    if (result == platform::kErrorFileNotFound) {
        *reason = "the printer's port is not in the ports table";
        *error = platform::kErrorUnknownPort;
        return false;
    }
    if (result != platform::kErrorSuccess) {
        *reason = "the spooler tables cannot be read";
        *error = result;
        return false;
    }
    if (platform::EqualsNoCase(monitor, platform::spooler::kMonitorTcp)) {
        if (!PortAddress::ParseTcp(portAddress, address, error)) {
            *reason = "the TCP port's address \"" + portAddress + "\" names no printer";
            return false;
        }
        return true;
    }
    if (platform::EqualsNoCase(monitor, platform::spooler::kMonitorUsb)) {
        std::string node = portAddress;
        if (portAddress.empty() || portAddress[0] != '/') {
            // A device instance: the device table knows its node while it is plugged in.
            const uint32_t found = platform::devices::ResolveDeviceNode(portAddress, &node);
            if (found != platform::kErrorSuccess) {
                *reason = "the USB port's device \"" + portAddress + "\" is not connected";
                *error = found;
                return false;
            }
        }
        if (!PortAddress::ParseDeviceNode(node, address, error)) {
            *reason = "the USB port's device node \"" + node + "\" is not a device node path";
            return false;
        }
        return true;
    }
    *reason = "the printer's port uses the monitor \"" + monitor + "\", which is no printer link";
    *error = platform::kErrorUnknownPort;
    return false;
}

bool ResolveOpenAddress(const std::string& text, PortAddress* address, std::string* reason, uint32_t* error) {
    if (!text.empty() && text[0] == '/') {
        if (!PortAddress::ParseDeviceNode(text, address, error)) {
            *reason = "not a device node path";
            return false;
        }
        return true;
    }
    // A numeric address is taken as it stands: no spooler lookup for the raw-command tool's usual case.
    PortAddress numeric;
    uint32_t ignored = 0;
    // ParseTcp alone would accept a plain name such as "printer1" as a host, so the numeric test
    // is what leaves such names to the spooler. A failure here is not final, hence the separate
    // error variable.
    if (PortAddress::ParseTcp(text, &numeric, &ignored) && IsNumericHost(numeric.host)) {
        *address = numeric;
        return true;
    }
    if (LookUpSpoolerPrinter(text, address, reason, error)) {
        return true;
    }
    if (*error == platform::kErrorInvalidPrinterName && text.find('\\') != std::string::npos) {
        // No printer of that name, and no host name holds a backslash: a device instance, as a USB port
        // holds it (the delivery opens a port's address).
        std::string node;
        const uint32_t found = platform::devices::ResolveDeviceNode(text, &node);
        if (found != platform::kErrorSuccess) {
            *reason = "the USB device \"" + text + "\" is not connected";
            *error = found;
            return false;
        }
        if (!PortAddress::ParseDeviceNode(node, address, error)) {
            *reason = "the USB device's node \"" + node + "\" is not a device node path";
            return false;
        }
        return true;
    }
    // These codes must not fall through to the host name step: a printer "lab" with a broken port
    // would otherwise be opened as whatever host is called "lab".
    if (*error == platform::kErrorUnknownPort || *error == platform::kErrorInvalidParameter ||
        *error == platform::kErrorDeviceNotConnected) {
        return false; // a printer of that name exists, its port leads nowhere
    }
    // No such printer (or no spooler to ask): a host name.
    if (!PortAddress::ParseTcp(text, address, error)) {
        *reason = "neither a printer name nor \"host[:port]\"";
        return false;
    }
    return true;
}

// Any kind but DeviceNode gets TCP. The caller owns the transport and still has to open it.
std::unique_ptr<ITransport> MakeTransport(const PortAddress& address) {
    if (address.kind == PortAddress::Kind::DeviceNode) {
        return std::make_unique<DeviceNodeTransport>(address);
    }
    return std::make_unique<TcpTransport>(address);
}

} // namespace portmem
