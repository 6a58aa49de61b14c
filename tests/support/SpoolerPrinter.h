#pragma once
// A spooler printer on a TCP port at an address (a printer emulator's), as the tests register one: the driver
// record, the port and the printer. Header only: the test links the platform's spooler itself.
#include "platform/Spooler.h"

#include <string>

namespace kyvtest {

// Registers the three records; the spooler's error of the first one it refused, or 0.
inline unsigned AddTcpPrinter(const std::string& printerName, const std::string& address,
                              const std::string& portName = "IP_127.0.0.1",
                              const std::string& driverName = "Kyvern Duvo Card Printer") {
    namespace sp = platform::spooler;
    sp::DriverRecord driver;
    driver.name = driverName;
    sp::PortRecord port;
    port.name = portName;
    port.monitor = sp::kMonitorTcp;
    port.address = address;
    sp::PrinterRecord printer;
    printer.name = printerName;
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

} // namespace kyvtest
