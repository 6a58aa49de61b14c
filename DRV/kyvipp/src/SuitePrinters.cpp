/*
 * Picks out the spooler's printers that use one of the suite's drivers, by first judging every
 * driver and then looking up each printer's driver by name.
 */
#include "SuitePrinters.h"

#include "platform/Text.h"
#include "platform/WinError.h"

#include <map>

namespace kyvipp {

using namespace platform::spooler;

bool IsSuiteDriver(const DriverRecord& driver) {
    if (platform::EqualsNoCase(driver.manufacturer, "Kyvern")) {
        return true;
    }
    const size_t slash = driver.filter.find_last_of("/\\");
    // Either kind of slash ends the folder part, so "bin/DriverBench" and "bin\DriverBench.exe"
    // both match; a filter without a slash is compared whole.
    const std::string program = driver.filter.substr(slash == std::string::npos ? 0 : slash + 1);
    return platform::EqualsNoCase(program, "DriverBench") || platform::EqualsNoCase(program, "DriverBench.exe");
}

bool ListSuitePrinters(std::vector<std::string>* names) {
    std::vector<PrinterRecord> printers;
    std::vector<DriverRecord> drivers;
    if (EnumPrinterRecords(&printers) != platform::kErrorSuccess ||
        EnumDriverRecords(&drivers) != platform::kErrorSuccess) {
        return false;
    }
    std::map<std::string, bool> suite;
    for (const DriverRecord& driver : drivers) {
        suite[platform::FoldCase(driver.name)] = IsSuiteDriver(driver);
    }
    // Cleared only after both tables were read, which keeps the caller's list intact on failure.
    names->clear();
    for (const PrinterRecord& printer : printers) {
        auto found = suite.find(platform::FoldCase(printer.driver));
        // A printer whose driver is not in the driver table is left out.
        if (found != suite.end() && found->second) {
            names->push_back(printer.name);
        }
    }
    return true;
}

} // namespace kyvipp
