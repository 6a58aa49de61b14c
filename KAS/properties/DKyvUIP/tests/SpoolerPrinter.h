#pragma once
// A spooler printer of the suite's driver on a TCP port at an address (the printer emulator's), as the host's
// tests register it.
#include "platform/Spooler.h"

#include <string>

namespace hosttest {

// The spooler's error of the first record it refused, or 0.
inline unsigned AddTcpPrinter(const std::string& name, const std::string& address) {
    namespace sp = platform::spooler;
    sp::DriverRecord driver;
    driver.name = "Kyvern Duvo Card Printer";
    sp::PortRecord port;
    port.name = "IP_emulated";
    port.monitor = sp::kMonitorTcp;
    port.address = address;
    sp::PrinterRecord printer;
    printer.name = name;
    printer.driver = driver.name;
    printer.port = port.name;
    unsigned error = sp::AddDriverRecord(driver);
    if (error == 0) {
        error = sp::AddPortRecord(port);
    }
    if (error == 0) {
        error = sp::AddPrinterRecord(printer);
    }
    return error;
}

} // namespace hosttest
