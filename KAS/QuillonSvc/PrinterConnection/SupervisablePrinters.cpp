/*
 * Picks the printers worth supervising by joining two spooler tables: the printers, and the ports
 * that belong to the standard TCP/IP monitor. Both are read before the result is touched, so a
 * return of 0 leaves the caller's map unchanged. A printer must pass the local, driver and port
 * tests in turn.
 */
#include "PrinterConnection/SupervisablePrinters.h"

#include "Utility/TextUtility.h"
#include "platform/Spooler.h"

#include <algorithm>

namespace utility {

int GetStandardTcpIpPorts(std::vector<std::u16string>* ports) {
    std::vector<platform::spooler::PortRecord> records;
    if (ports == nullptr || platform::spooler::EnumPortRecords(&records) != 0) {
        return 0;
    }
    for (const auto& record : records) {
        if (record.monitor == kStandardTcpIpMonitor) {
            ports->push_back(ToWideString(record.name));
        }
    }
    return 1;
}

int EnumerateSupervisablePrinters(const std::map<std::u16string, int32_t>& driverTypes,
                                  std::map<std::u16string, quillon::PrinterInfo>* result) {
    std::vector<platform::spooler::PrinterRecord> printers;
    if (result == nullptr || platform::spooler::EnumPrinterRecords(&printers) != 0) {
        return 0;
    }
    // Without the port list no printer can be told supervisable: the pass fails, and the printers supervised
    // so far stay so, rather than all being dropped.
    std::vector<std::u16string> tcpPorts;
    if (GetStandardTcpIpPorts(&tcpPorts) == 0) {
        return 0;
    }
    for (const auto& printer : printers) {
        if (printer.driver.empty() || (printer.attributes & platform::spooler::kAttributeLocal) == 0) {
            continue;
        }
        auto driver = driverTypes.find(ToWideString(printer.driver));
        if (driver == driverTypes.end()) {
            continue;
        }
        const std::u16string port = ToWideString(printer.port);
        int32_t portType = 0;
        // The monitor decides before the name does: a TCP/IP port that happens to be called "USB1"
        // still counts as TCP/IP.
        if (std::find(tcpPorts.begin(), tcpPorts.end(), port) != tcpPorts.end()) {
            portType = quillon::kPortTypeTcpIp;
        } else if (port.compare(0, 3, kUsbPortPrefix) == 0) {
            portType = quillon::kPortTypeUsb;
        } else {
            continue;
        }
        quillon::PrinterInfo info;
        info.driverType = driver->second;
        info.portName =
            port.size() < quillon::kPortNameCapacity ? port : port.substr(0, quillon::kPortNameCapacity - 1);
        info.portType = portType;
        // Masked to the single bit, 0 or 0x800, so the connection manager can compare flags
        // directly without other attribute changes showing up.
        info.supervisionFlag = printer.attributes & platform::spooler::kAttributeEnableBidi;
        (*result)[ToWideString(printer.name)] = info;
    }
    return 1;
}

} // namespace utility
