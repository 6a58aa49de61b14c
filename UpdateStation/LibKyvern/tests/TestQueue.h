#pragma once
// Print queues for the tests of the cached information records, and a TCP transport named after a queue
// (the name the records are cached under).
#include "private/KyvIpConnectionIo.h"
#include "platform/Spooler.h"

#include <gtest/gtest.h>

#include <string>

namespace kyvtest {

// Adds a queue of the maker's driver on a TCP port to the spooler of the current machine root.
inline void AddQueue(const std::string& name) {
    namespace spl = platform::spooler;
    spl::DriverRecord driver;
    driver.name = "Kyvern Oravin";
    driver.manufacturer = "Kyvern";
    ASSERT_EQ(spl::AddDriverRecord(driver, true), 0u);
    spl::PortRecord port;
    port.name = "IP_" + name;
    port.monitor = spl::kMonitorTcp;
    port.address = "127.0.0.1:9100";
    ASSERT_EQ(spl::AddPortRecord(port, true), 0u);
    spl::PrinterRecord printer;
    printer.name = name;
    printer.driver = driver.name;
    printer.port = port.name;
    ASSERT_EQ(spl::AddPrinterRecord(printer), 0u);
}

class QueueNamedIo : public kyvio::KyvIpConnectionIo {
public:
    QueueNamedIo(const std::string& uri, const std::u16string& queue) : KyvIpConnectionIo(uri), queue_(queue) {}
    std::u16string name() const override { return queue_; }

private:
    std::u16string queue_;
};

} // namespace kyvtest
