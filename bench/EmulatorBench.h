#pragma once
// What the benches that speak to the printer emulator share: the run in a private machine root, the spooler
// printer on the emulator's TCP port, and the firmware download command.
#include "TempMachineRoot.h"
#include "emulator/EmulatorProcess.h"
#include "platform/Spooler.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kyvbench {

// Runs the registered benchmarks against one emulator started in a private machine root made for the run;
// *running points to it meanwhile.
inline int RunAgainstEmulator(int argc, char** argv, kyvemu::EmulatorProcess** running) {
    benchmark::Initialize(&argc, argv);
    kyvtest::TempMachineRoot root;
    kyvemu::EmulatorProcess emulator;
    if (!emulator.Start()) {
        std::fprintf(stderr, "emulator: %s\n", emulator.LastError().c_str());
        return 1;
    }
    *running = &emulator;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    *running = nullptr;
    return 0;
}

// A spooler printer of a driver "Bench Driver" on a TCP port "IP_bench" to address.
inline bool AddTcpPrinter(const std::string& name, const std::string& address) {
    namespace sp = platform::spooler;
    sp::DriverRecord driver;
    driver.name = "Bench Driver";
    sp::PortRecord port;
    port.name = "IP_bench";
    port.monitor = sp::kMonitorTcp;
    port.address = address;
    sp::PrinterRecord printer;
    printer.name = name;
    printer.driver = driver.name;
    printer.port = port.name;
    return sp::AddDriverRecord(driver) == 0 && sp::AddPortRecord(port) == 0 && sp::AddPrinterRecord(printer) == 0;
}

// The firmware download command as the device library builds it: header, an image of imageSize bytes, ";"
// and the XOR of header and image.
inline std::vector<uint8_t> DownloadCommand(size_t imageSize) {
    const std::string header = "Df;" + std::to_string(imageSize) + ";";
    std::vector<uint8_t> command(header.begin(), header.end());
    command.resize(header.size() + imageSize);
    for (size_t i = 0; i < imageSize; ++i) {
        command[header.size() + i] = static_cast<uint8_t>(i * 31 + 7);
    }
    uint8_t x = 0;
    for (uint8_t b : command) {
        x ^= b;
    }
    command.push_back(';');
    command.push_back(x);
    return command;
}

} // namespace kyvbench
