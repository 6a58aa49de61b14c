#pragma once
// Spooler printers of the suite's driver on a loopback address where nothing answers, for the tests of what
// the tools refuse before they would reach a printer. Header only: the test links the platform's spooler.
#include "platform/Spooler.h"

#include <initializer_list>

namespace tooltest {

// Registers the driver and the port (replacing those of an earlier call) and one printer a name; false when the
// spooler refused a printer.
inline bool AddUnreachablePrinters(std::initializer_list<const char*> names) {
    namespace spl = platform::spooler;
    spl::DriverRecord driver;
    driver.name = "Kyvern Duvo Card Printer";
    spl::AddDriverRecord(driver, true);
    spl::PortRecord port;
    port.name = "IP_127.0.0.9";
    port.monitor = spl::kMonitorTcp;
    port.address = "127.0.0.9:9100";
    spl::AddPortRecord(port, true);
    for (const char* name : names) {
        spl::PrinterRecord printer;
        printer.name = name;
        printer.driver = driver.name;
        printer.port = port.name;
        if (spl::AddPrinterRecord(printer) != 0) {
            return false;
        }
    }
    return true;
}

} // namespace tooltest
